// The machine configuration as the program reads it at start: a folder holding only
// Quilvesta.xml. Whatever the file holds, the start ends with a value or a message.
#include <QCoreApplication>

#include "platform/db/Connection.h"

#include "core/DataModule.h"

#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    writeInput("Quilvesta.xml", data, size);
    TDMM dm(fuzzFolder().path());
    // No database lies beside it, so the start must stop with a message.
    if (dm.GetConnection()->connected() || dm.StartError().isEmpty())
        __builtin_trap();
    return 0;
}
