// The map service's answer can hold any bytes: decoding them ends in the
// map picture or the substitute picture, never a crash, a loop or a huge
// allocation.

#include "FuzzApplication.h"

#include "platform/graphics/Graphics.h"
#include "report/components/ComponentsClasses.h"
#include "report/components/ppGMap.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureGuiApplication();
    RegisterComponentsClasses();
    TppGMap map(nullptr);
    map.SetShowError(size % 2 == 0);
    const auto picture = map.DecodePicture(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return picture && picture->GetWidth() > 0 ? 0 : 1;
}
