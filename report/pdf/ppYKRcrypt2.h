#pragma once
// The hash base of the library's digest classes. A hash is a component:
// Init starts a digest, Update adds bytes, Final writes the digest and burns
// the state, so the next digest needs a new Init.

#include "platform/core/Classes.h"
#include "platform/rtl/Exceptions.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class TStream;

VELMIRA_EXCEPTION(TppEYKR_hash, Exception);

class TppYKR_hash : public TComponent {
    VELMIRA_CLASS(TppYKR_hash, TComponent)

public:
    explicit TppYKR_hash(TComponent* aOwner);
    // Burns a hash that is still initialized, so no state outlives it.
    void BeforeDestruction() override;

    virtual int32_t GetId() const { return -1; }
    virtual QString GetAlgorithm() const { return QString(); }
    // Bits.
    virtual int32_t GetHashSize() const { return -1; }
    virtual bool SelfTest() { return false; }
    virtual void Init() {}
    // Writes GetHashSize / 8 bytes.
    virtual void Final(void* aDigest) { Q_UNUSED(aDigest); }
    virtual void Burn() {}
    virtual void Update(const void* aBuffer, uint32_t aSize)
    {
        Q_UNUSED(aBuffer);
        Q_UNUSED(aSize);
    }

    // aSize bytes from the stream's position, in blocks of 8192 bytes.
    void UpdateStream(TStream& aStream, int64_t aSize);
    void UpdateStr(const QByteArray& aStr);
    // The text's UTF-16 little-endian bytes.
    void UpdateStr(const QString& aStr);

    bool GetInitialized() const { return FInitialized; }

    // The published properties show the class's answers; setting them does nothing.
    QString GetAlgorithmProperty() const { return GetAlgorithm(); }
    void SetAlgorithmProperty(const QString&) {}
    int32_t GetHashSizeProperty() const { return GetHashSize(); }
    void SetHashSizeProperty(int32_t) {}
    int32_t GetIdProperty() const { return GetId(); }
    void SetIdProperty(int32_t) {}

protected:
    void SetInitialized(bool aValue) { FInitialized = aValue; }
    // Raises "Hash not initialized" unless Init was called.
    void CheckInitialized() const;

private:
    bool FInitialized = false;
};
