#pragma once
// The outline and thumbnail settings that reports, subreports and groups
// publish. The preview reads them by name; the outline reads them while it
// builds its tree. A setting's change goes to its participant (the report,
// subreport or group that owns it), which resets what depends on it.

#include "report/foundation/ppAttributes.h"

#include <vector>

class TppOutlineSettings;

class TppCommunicator;

// What the outline asks of the objects that take part in it.
class IppOutlineParticipant {
public:
    virtual ~IppOutlineParticipant() = default;
    // The participants directly below this one, in print order.
    virtual void iOutlineGetChildren(std::vector<TppCommunicator*>& aList) = 0;
    // The participant this one stands directly below; none for the main
    // report, or for a participant outside the main report's tree.
    virtual TppCommunicator* iOutlineGetParent() = 0;
    virtual TppOutlineSettings* iOutlineSettings() = 0;
    virtual void iOutlineSettingsChanged() = 0;
};

class TppOutlineSettings : public TPersistent {
    VELMIRA_CLASS(TppOutlineSettings, TPersistent)

public:
    // aParticipant: the component that owns the settings and takes the
    // change notices; none for a free-standing copy.
    explicit TppOutlineSettings(TComponent* aParticipant = nullptr);

    void Assign(TPersistent* aSource) override;
    TPersistent* GetOwner() const override;

    bool GetCreateNode() const { return FCreateNode; }
    void SetCreateNode(bool aValue);
    TComponent* GetParticipant() const { return FParticipant; }

protected:
    // Tells the participant, unless it is being read or loaded.
    void Changed();

private:
    bool FCreateNode = true;
    TComponent* FParticipant;
};

class TppOutlineReportSettings : public TppOutlineSettings {
    VELMIRA_CLASS(TppOutlineReportSettings, TppOutlineSettings)

public:
    explicit TppOutlineReportSettings(TComponent* aParticipant = nullptr);

    void Assign(TPersistent* aSource) override;

    bool GetCreatePageNodes() const { return FCreatePageNodes; }
    void SetCreatePageNodes(bool aValue);
    bool GetEnabled() const { return FEnabled; }
    // Off also hides the outline.
    void SetEnabled(bool aValue);
    bool GetVisible() const { return FVisible; }
    // Stays off while the outline is not enabled.
    void SetVisible(bool aValue);

private:
    bool FCreatePageNodes = true;
    bool FEnabled = true;
    bool FVisible = true;
};

class TppThumbnailSettings : public TppPersistent {
    VELMIRA_CLASS(TppThumbnailSettings, TppPersistent)

public:
    explicit TppThumbnailSettings(TComponent* aOwner = nullptr);

    void Assign(TPersistent* aSource) override;

    // The margin the preview keeps around each page image.
    int32_t GetDeadSpace() const { return FDeadSpace; }
    void SetDeadSpace(int32_t aValue);
    bool GetEnabled() const { return FEnabled; }
    // Off also hides the thumbnails.
    void SetEnabled(bool aValue);
    bool GetVisible() const { return FVisible; }
    // Stays off while thumbnails are not enabled.
    void SetVisible(bool aValue);

private:
    int32_t FDeadSpace = 30;
    bool FEnabled = true;
    bool FVisible = true;
};

void RegisterOutlineSettingsClasses();
