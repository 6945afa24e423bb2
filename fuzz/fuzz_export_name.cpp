// The file name typed into the export dialog, and the list written there.
#include "data/money.h"
#include "fuzz_support.h"
#include "kit/memory_table.h"
#include "kit/table_export.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApp();
    FuzzedDataProvider in(data, size);
    const auto format = static_cast<kit::ExportFormat>(in.ConsumeIntegralInRange(1, 5));
    const QString typed = QString::fromStdString(in.ConsumeRemainingBytesAsString());
    const QString ext = kit::exportExtension(format);

    // The extension rule: the name is kept, and ends in the extension once.
    const QString named = kit::withExportExtension(typed, format);
    FUZZ_CHECK(named.startsWith(typed));
    FUZZ_CHECK(named.right(ext.size()).compare(ext, Qt::CaseInsensitive) == 0);
    FUZZ_CHECK(kit::withExportExtension(named, format) == named);
    FUZZ_CHECK(kit::exportFormatOfFilter(kit::exportFilter(format)) == format);
    (void)kit::exportFormatOfFilter(typed);

    // Written into a folder of its own: the file appears whole under the
    // name, or the export is refused and leaves nothing behind.
    static QTemporaryDir dir;
    FUZZ_CHECK(dir.isValid());
    QString leaf = named;
    leaf.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (leaf == QLatin1String(".") || leaf == QLatin1String(".."))
        return 0;
    const QString path = dir.path() + QLatin1Char('/') + leaf;
    static const kit::MemoryTable table = [] {
        kit::MemoryTable t({{QStringLiteral("bianhao"), QStringLiteral("编号")},
                            {QStringLiteral("jine"), QStringLiteral("金额"), kit::ColumnSpec::Kind::Money}});
        t.addRow({QStringLiteral("SP1"), QVariant::fromValue(Money::fromYuan(3))});
        return t;
    }();
    const Outcome o = kit::exportTable(table, format, path);
    const QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    if (o) {
        if (left.size() != 1)
            fuzz::show("written", left.join(QLatin1Char('|')));
        FUZZ_CHECK(left.size() == 1);
        FUZZ_CHECK(QFileInfo(path).isFile() && QFileInfo(path).size() > 0);
    } else {
        if (!left.isEmpty())
            fuzz::show("left behind", left.join(QLatin1Char('|')));
        FUZZ_CHECK(left.isEmpty());
        FUZZ_CHECK(!o.message().isEmpty());
    }
    // Not QDir::filePath: a name starting with ':' would be taken as a resource.
    for (const QString& f : left)
        QFile::remove(dir.path() + QLatin1Char('/') + f);
    return 0;
}
