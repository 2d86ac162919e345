/*
 * Holds the outline and thumbnail settings and passes their changes on by two routes: the outline
 * classes call the participant through Changed, the thumbnail class uses the property-change calls
 * of its base. Where a class has both an enabled and a visible flag, visible is on only while
 * enabled is on, and the setters and Assign keep it so. Turning enabled off and on again therefore
 * leaves visible off until it is set anew.
 */
#include "report/model/ppOutlineSettings.h"

#include "platform/core/Classes.h"

// ---------------------------------------------------------------------------
// TppOutlineSettings

VELMIRA_CLASS_INFO(TppOutlineSettings, table)
{
    table.Property("CreateNode", &TppOutlineSettings::GetCreateNode, &TppOutlineSettings::SetCreateNode)
        .Default(true);
}

TppOutlineSettings::TppOutlineSettings(TComponent* aParticipant) : FParticipant(aParticipant) {}

TPersistent* TppOutlineSettings::GetOwner() const
{
    return FParticipant;
}

void TppOutlineSettings::Changed()
{
    if (!FParticipant || FParticipant->GetComponentState().Contains(csReading) ||
        FParticipant->GetComponentState().Contains(csLoading))
        return;
    // A component that does not implement the participant interface may still own settings; it
    // simply gets no notice.
    if (auto* participant = dynamic_cast<IppOutlineParticipant*>(FParticipant))
        participant->iOutlineSettingsChanged();
}

void TppOutlineSettings::SetCreateNode(bool aValue)
{
    FCreateNode = aValue;
    Changed();
}

void TppOutlineSettings::Assign(TPersistent* aSource)
{
    auto* source = dynamic_cast<TppOutlineSettings*>(aSource);
    if (!source) {
        inherited::Assign(aSource);
        return;
    }
    // FParticipant is not copied: the settings go on reporting to their own owner.
    FCreateNode = source->FCreateNode;
    Changed();
}

// ---------------------------------------------------------------------------
// TppOutlineReportSettings

VELMIRA_CLASS_INFO(TppOutlineReportSettings, table)
{
    using S = TppOutlineReportSettings;
    table.Property("CreatePageNodes", &S::GetCreatePageNodes, &S::SetCreatePageNodes).Default(true);
    table.Property("Enabled", &S::GetEnabled, &S::SetEnabled).Default(true);
    table.Property("Visible", &S::GetVisible, &S::SetVisible).Default(true);
}

TppOutlineReportSettings::TppOutlineReportSettings(TComponent* aParticipant) : TppOutlineSettings(aParticipant) {}

void TppOutlineReportSettings::SetCreatePageNodes(bool aValue)
{
    FCreatePageNodes = aValue;
    Changed();
}

void TppOutlineReportSettings::SetEnabled(bool aValue)
{
    FEnabled = aValue;
    if (!aValue)
        FVisible = false;
    Changed();
}

void TppOutlineReportSettings::SetVisible(bool aValue)
{
    // Asking for true while the outline is disabled stores false, and the participant is still
    // told.
    FVisible = aValue && FEnabled;
    Changed();
}

void TppOutlineReportSettings::Assign(TPersistent* aSource)
{
    if (auto* source = dynamic_cast<TppOutlineReportSettings*>(aSource)) {
        // The fields are written directly and the inherited Assign comes last: it copies
        // CreateNode and sends the one notice, when all values are in place. A plain
        // TppOutlineSettings as source brings CreateNode alone.
        FCreatePageNodes = source->FCreatePageNodes;
        FEnabled = source->FEnabled;
        FVisible = source->FVisible && source->FEnabled;
    }
    inherited::Assign(aSource);
}

// ---------------------------------------------------------------------------
// TppThumbnailSettings

VELMIRA_CLASS_INFO(TppThumbnailSettings, table)
{
    using S = TppThumbnailSettings;
    table.Property("DeadSpace", &S::GetDeadSpace, &S::SetDeadSpace).Default(30);
    table.Property("Enabled", &S::GetEnabled, &S::SetEnabled).Default(true);
    table.Property("Visible", &S::GetVisible, &S::SetVisible).Default(true);
}

TppThumbnailSettings::TppThumbnailSettings(TComponent* aOwner) : TppPersistent(aOwner) {}

void TppThumbnailSettings::SetDeadSpace(int32_t aValue)
{
    ChangeProperty(QStringLiteral("DeadSpace"), FDeadSpace, aValue);
}

void TppThumbnailSettings::SetEnabled(bool aValue)
{
    // Both fields change between one pair of calls, so turning the thumbnails off counts as one
    // change.
    BeforePropertyChange(QStringLiteral("Enabled"));
    FEnabled = aValue;
    if (!aValue)
        FVisible = false;
    PropertyChange();
}

void TppThumbnailSettings::SetVisible(bool aValue)
{
    ChangeProperty(QStringLiteral("Visible"), FVisible, aValue && FEnabled);
}

// The owner stays: the settings belong to their report.
void TppThumbnailSettings::Assign(TPersistent* aSource)
{
    auto* source = dynamic_cast<TppThumbnailSettings*>(aSource);
    if (!source) {
        inherited::Assign(aSource);
        return;
    }
    SetDeadSpace(source->FDeadSpace);
    // Enabled has to come before visible. If this object is disabled and the source is enabled and
    // visible, the other order would store visible as true && false, and enabling afterwards would
    // not bring it back.
    SetEnabled(source->FEnabled);
    SetVisible(source->FVisible);
}

void RegisterOutlineSettingsClasses()
{
    static const bool registered = [] {
        RegisterClasses({TppOutlineSettings::ClassInfo(), TppOutlineReportSettings::ClassInfo(),
                         TppThumbnailSettings::ClassInfo()});
        return true;
    }();
    (void)registered;
}
