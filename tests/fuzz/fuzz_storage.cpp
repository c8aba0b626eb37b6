// The settings storage: any file it accepts, it saves so that the saved file reads back
// and saves to the same bytes again.
#include <QCoreApplication>

#include "platform/common/Exception.h"
#include "platform/storage/XmlFileStorage.h"

#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString file = writeInput("settings.xml", data, size);
    QByteArray saved;
    {
        XmlFileStorage first;
        try {
            first.setFileName(file);
        } catch (const Exception &) {
            return 0;
        }
        // A write through the public interface, as the program makes at exit.
        try {
            first.writeString(QStringLiteral("Configuracao\\SkinName"), QStringLiteral("Vista"));
        } catch (const Exception &) {}
        try {
            first.save();
        } catch (const Exception &) {
            // Refused (a name that would not read back): the input must be untouched.
            if (readBack(file) != QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)))
                __builtin_trap();
            first.setReadOnly(true);
            return 0;
        }
        saved = readBack(file);
    }
    XmlFileStorage again;
    try {
        again.setFileName(file);
        again.save();
    } catch (const Exception &) {
        __builtin_trap(); // saved, yet unreadable
    }
    if (readBack(file) != saved)
        __builtin_trap();
    return 0;
}
