/*
 * Turns a report's layout, read from a JSON file or from built-in bytes, into a ReportLayout, then
 * matches it against a list's columns and places the named texts under the title. loadReportLayout
 * checks the report name and chooses the file, the built-in bytes or the default, and hands any
 * bytes to parseReportLayout. The parser checks every key and stops at the first fault, with a
 * message that names the origin. reportColumns and placeTexts work on the parsed layout
 * afterwards; reportColumns reports a missing field against layout.path, which the parser fills
 * in.
 */
#include "kit/report_layout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace kit {

namespace {

// Every refusal in this file goes through here, so each message names the file, in the platform's
// separators, or the built-in origin before the reason.
QString faultIn(const QString& origin, const QString& reason)
{
    return QStringLiteral("报表格式文件 \"%1\" 有错误：%2").arg(QDir::toNativeSeparators(origin), reason);
}

// Reads an optional number key; false when present but not a number in range.
bool readNumber(const QJsonObject& o, const char* key, double low, double high, double& out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // An absent key leaves out untouched, so the caller's default stands.
    if (v.isUndefined())
        return true;
    // A string such as "12" is refused like an out-of-range number. The bounds are inclusive: a
    // margin of 0 or 60 both pass.
    if (!v.isDouble() || v.toDouble() < low || v.toDouble() > high)
        return false;
    out = v.toDouble();
    return true;
}

// An absent align means left. Any other value, including a non-string (toString gives an empty
// string), yields nullopt so the caller can refuse it.
std::optional<ReportLayout::Align> alignOf(const QJsonValue& v)
{
    if (v.isUndefined())
        return ReportLayout::Align::Left;
    const QString s = v.toString();
    if (s == QLatin1String("left"))
        return ReportLayout::Align::Left;
    if (s == QLatin1String("center"))
        return ReportLayout::Align::Center;
    if (s == QLatin1String("right"))
        return ReportLayout::Align::Right;
    return std::nullopt;
}

} // namespace

QString reportLayoutPath(const QString& rmDir, const QString& name)
{
    return QDir(rmDir).filePath(name + QStringLiteral(".json"));
}

Result<ReportLayout> loadReportLayout(const QString& rmDir, const QString& name, const QByteArray& builtIn)
{
    // Refusing empty names, path separators and a leading dot keeps the layout file directly
    // inside rmDir: "../x" or "a/b" would reach another folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.startsWith(QLatin1Char('.')))
        return Result<ReportLayout>::failure(QStringLiteral("报表名称 \"%1\" 无效。").arg(name));
    const QString path = reportLayoutPath(rmDir, name);
    // A missing file is not an error. Without built-in bytes the default-constructed layout (empty
    // path, no texts, no columns) is used; built-in bytes get an origin such as "name（内置）", so
    // their faults still say where they came from.
    if (!QFileInfo::exists(path))
        return builtIn.isEmpty() ? Result<ReportLayout>(ReportLayout())
                                 : parseReportLayout(builtIn, QStringLiteral("%1（内置）").arg(name));
    QFile file(path);
    // A file that exists but cannot be opened is refused with the system's reason; it does not
    // fall back to the built-in or default layout.
    if (!file.open(QIODevice::ReadOnly))
        return Result<ReportLayout>::failure(faultIn(path, file.errorString()));
    return parseReportLayout(file.readAll(), path);
}

Result<ReportLayout> parseReportLayout(const QByteArray& json, const QString& origin)
{
    using R = Result<ReportLayout>;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // The offset is the position where the parser stopped, shown so the file can be corrected.
    if (parseError.error != QJsonParseError::NoError)
        return R::failure(faultIn(origin, QStringLiteral("第 %1 个字符处：%2")
                                              .arg(parseError.offset)
                                              .arg(parseError.errorString())));
    // A top-level array or scalar parses, but it has no keys to read.
    if (!doc.isObject())
        return R::failure(faultIn(origin, QStringLiteral("内容应是一个 JSON 对象")));
    const QJsonObject o = doc.object();
    ReportLayout layout;
    // Kept so reportColumns can name this file when a column it asks for is missing.
    layout.path = origin;

    const QJsonValue orientation = o.value(QLatin1String("orientation"));
    // A non-string value becomes an empty string and falls through to the refusal, as does any
    // spelling other than the three lower-case words.
    if (!orientation.isUndefined()) {
        const QString s = orientation.toString();
        if (s == QLatin1String("portrait"))
            layout.orientation = ReportLayout::Orientation::Portrait;
        else if (s == QLatin1String("landscape"))
            layout.orientation = ReportLayout::Orientation::Landscape;
        else if (s == QLatin1String("auto"))
            layout.orientation = ReportLayout::Orientation::Auto;
        else
            return R::failure(faultIn(origin, QStringLiteral("orientation 应为 portrait、landscape 或 auto")));
    }
    if (!readNumber(o, "margin", 0, 60, layout.marginMm))
        return R::failure(faultIn(origin, QStringLiteral("margin 应为 0 到 60 之间的毫米数")));
    if (!readNumber(o, "fontSize", 4, 48, layout.fontPt))
        return R::failure(faultIn(origin, QStringLiteral("fontSize 应为 4 到 48 之间的磅数")));
    if (!readNumber(o, "titleSize", 4, 96, layout.titlePt))
        return R::failure(faultIn(origin, QStringLiteral("titleSize 应为 4 到 96 之间的磅数")));
    // maxLines goes through a double so that readNumber's checks apply; int() then truncates, so
    // 2.7 becomes 2.
    double maxLines = layout.maxLines;
    if (!readNumber(o, "maxLines", 1, 50, maxLines))
        return R::failure(faultIn(origin, QStringLiteral("maxLines 应为 1 到 50 之间的整数")));
    layout.maxLines = int(maxLines);

    const QJsonValue texts = o.value(QLatin1String("texts"));
    // An absent key gives an empty array from toArray, so the loop does nothing; any other
    // non-array value is refused.
    if (!texts.isUndefined() && !texts.isArray())
        return R::failure(faultIn(origin, QStringLiteral("texts 应是一个列表")));
    for (const QJsonValue& v : texts.toArray()) {
        const QJsonObject t = v.toObject();
        ReportLayout::Text text;
        text.object = t.value(QLatin1String("object")).toString();
        text.text = t.value(QLatin1String("text")).toString();
        text.label = t.value(QLatin1String("label")).toString();
        // A non-object entry yields empty strings from toObject, but isObject is tested as well,
        // so a bare string is refused with the same message.
        if (!v.isObject() || (text.object.isEmpty() && text.text.isEmpty()))
            return R::failure(faultIn(origin, QStringLiteral("texts 的每一项都要有 object 或 text")));
        const auto align = alignOf(t.value(QLatin1String("align")));
        if (!align)
            return R::failure(faultIn(origin, QStringLiteral("align 应为 left、center 或 right")));
        text.align = *align;
        // line is 1 when absent; the lines under the title are numbered from 1.
        double line = 1;
        if (!readNumber(t, "line", 1, 20, line))
            return R::failure(faultIn(origin, QStringLiteral("line 应为 1 到 20 之间的整数")));
        text.line = int(line);
        layout.texts << text;
    }

    const QJsonValue columns = o.value(QLatin1String("columns"));
    if (!columns.isUndefined() && !columns.isArray())
        return R::failure(faultIn(origin, QStringLiteral("columns 应是一个列表")));
    for (const QJsonValue& v : columns.toArray()) {
        const QJsonObject c = v.toObject();
        ReportLayout::Column column;
        column.field = c.value(QLatin1String("field")).toString();
        column.title = c.value(QLatin1String("title")).toString();
        // Only field is required. An empty title keeps the list's own title, and an absent width
        // stays 0, the natural width.
        if (!v.isObject() || column.field.isEmpty())
            return R::failure(faultIn(origin, QStringLiteral("columns 的每一项都要有 field")));
        if (!readNumber(c, "width", 0, 1000, column.width))
            return R::failure(faultIn(origin, QStringLiteral("width 应为 0 到 1000 之间的数")));
        layout.columns << column;
    }
    return layout;
}

// Without a columns list, every visible column keeps its list order with width 0 and hidden
// columns are dropped. With a list, the layout's order wins, and visibility is not checked for the
// columns it names.
Result<QList<ReportColumn>> reportColumns(const ReportLayout& layout, const QList<ColumnSpec>& columns)
{
    QList<ReportColumn> out;
    if (layout.columns.isEmpty()) {
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].visible)
                out << ReportColumn{i, columns[i], 0};
        return out;
    }
    for (const ReportLayout::Column& wanted : layout.columns) {
        int found = -1;
        // The match ignores case and takes the first list column with that field name.
        for (int i = 0; i < columns.size() && found < 0; ++i)
            if (columns[i].field.compare(wanted.field, Qt::CaseInsensitive) == 0)
                found = i;
        if (found < 0)
            return Result<QList<ReportColumn>>::failure(
                faultIn(layout.path, QStringLiteral("列表中没有列 \"%1\"").arg(wanted.field)));
        // position keeps the index into the source rows, so cell values are still read from the
        // right place after reordering.
        ReportColumn c{found, columns[found], wanted.width};
        if (!wanted.title.isEmpty())
            c.column.title = wanted.title;
        out << c;
    }
    return out;
}

QList<PlacedText> placeTexts(const ReportLayout& layout, const QList<ReportText>& texts)
{
    auto shown = [](const QString& label, const QString& text) { return label + text; };
    QList<PlacedText> placed;
    // Names are stored lower-cased because the match ignores case; any given text whose name is in
    // the set stays out of the leftovers.
    QSet<QString> used;
    int lastLine = 0;
    // Layout entries come first, in layout order. A fixed text is placed as it is. A named one
    // takes the first given text with the same object name, with the layout's label if it has one,
    // else the given label. A name that the window did not give places nothing, but its line still
    // counts towards lastLine.
    for (const ReportLayout::Text& t : layout.texts) {
        lastLine = qMax(lastLine, t.line);
        if (t.object.isEmpty()) {
            placed << PlacedText{t.text, t.align, t.line};
            continue;
        }
        for (const ReportText& given : texts) {
            if (given.object.compare(t.object, Qt::CaseInsensitive) != 0)
                continue;
            used.insert(given.object.toLower());
            placed << PlacedText{shown(t.label.isEmpty() ? given.label : t.label, given.text), t.align, t.line};
            break;
        }
    }
    // The pointers refer into texts and are used only within this call.
    QList<const ReportText*> rest;
    for (const ReportText& given : texts)
        if (!used.contains(given.object.toLower()))
            rest << &given;
    // Three to a line: one sits left; two left and right; three across.
    using A = ReportLayout::Align;
    for (qsizetype i = 0; i < rest.size(); i += 3) {
        const qsizetype n = qMin<qsizetype>(3, rest.size() - i);
        const int line = ++lastLine;
        const A aligns[3][3] = {{A::Left}, {A::Left, A::Right}, {A::Left, A::Center, A::Right}};
        for (qsizetype k = 0; k < n; ++k)
            placed << PlacedText{shown(rest[i + k]->label, rest[i + k]->text), aligns[n - 1][k], line};
    }
    return placed;
}

} // namespace kit
