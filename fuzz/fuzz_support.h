#pragma once

// Shared by the fuzz targets: a property check that stops the run with the
// failed condition (libFuzzer keeps the input as crash-*), and the Qt
// application objects a target needs once per process.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>

#define FUZZ_CHECK(cond)                                                                                               \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #cond);                        \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

namespace fuzz {

// A QCoreApplication (or, with gui, an offscreen QGuiApplication) that lives
// for the whole run.
void ensureApp(bool gui = false);

inline QString text(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

inline QString takeText(FuzzedDataProvider& in, size_t max = 200)
{
    return QString::fromStdString(in.ConsumeRandomLengthString(max));
}

// For messages of a failed property.
inline void show(const char* label, const QString& s)
{
    std::fprintf(stderr, "%s: \"%s\"\n", label, s.toUtf8().constData());
}

} // namespace fuzz
