/*
 * Parses the admin command line into one Options record, and runCommand then picks a handler by
 * the command word. Each handler works out the data folder (a given --data-dir made absolute, or
 * else defaultDataDir) and starts the log where it needs one. It then opens the database, writes
 * results to out and writes failures to err. Handlers return 0 on success, 2 for most mistakes in
 * the call itself, and 1 when the folder, the database or the operation fails. After any handler
 * returns, runAdminTool logs the exit code and closes the log.
 */
#include "app/admin_tool.h"

#include "shop/company.h"
#include "shop/first_start.h"
#include "shop/users.h"
#include "data/app_log.h"
#include "data/data_module.h"
#include "labels/label_layouts.h"
#include "labels/labels.h"
#include "maintenance/backup.h"
#include "maintenance/demo_data.h"
#include "maintenance/upgrade.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const char* const Usage =
    "用法: chengyan-admin 命令 [选项]\n"
    "\n"
    "命令:\n"
    "  init --data-dir 文件夹 [--company 公司名称]\n"
    "        准备数据库：建立新数据库的表、权限表和首次启动的记录（普通客户、\n"
    "        系统管理员、公司帐号之间划转）；已有的记录不会重复添加。\n"
    "        给出 --company 且还没有公司名称时写入公司名称。\n"
    "  passwd --data-dir 文件夹 --user 用户名\n"
    "        设置登录密码：从标准输入读一行作为新密码（空行为空密码）。用户名为\n"
    "        “系统管理员”或职员姓名。管理员忘记密码时用它恢复。\n"
    "  upgrade --data-dir 文件夹\n"
    "        把旧版本的数据库升级到当前的结构（可以重复运行），列出执行的每一步。\n"
    "  backup --data-dir 文件夹 文件\n"
    "        把数据库备份到文件（其他收银台可以照常工作），写完后检查备份。\n"
    "  restore --data-dir 文件夹 文件\n"
    "        先检查备份文件，再用它替换数据库；被替换的数据库保留在旁边。\n"
    "        其他程序或收银台还打开着数据库时不恢复，请先关闭它们。\n"
    "        自动备份在数据文件夹的 backup 子文件夹中。\n"
    "  demo --data-dir 文件夹\n"
    "        以今天为最后一天重新建立演示数据库（学习模式用的本地文件，不影响用户数据库）。\n"
    "  log --data-dir 文件夹 [--lines 行数]\n"
    "        显示日志（数据文件夹中的 log/chengyan.log）的最后几行，默认 50 行。\n"
    "  report --list\n"
    "  report 报表名 --data-dir 文件夹 [--from 日期 --to 日期] [--top 10] [--format csv|xlsx|pdf] --output 文件\n"
    "        把统计报表（排行、实际销售、营业汇总、毛利）写成文件，与窗口中的行和合计相同；\n"
    "        --list 列出报表名、窗口标题和选项。\n"
    "  --help\n"
    "        显示本说明。\n"
    "\n"
    "数据文件夹中的 chengyan.ini 可以指定 PostgreSQL 服务器（[database] 段的\n"
    "engine=postgresql、host、port、name、user）；密码取自其中的 password 项，\n"
    "或 PGPASSWORD 环境变量、~/.pgpass。\n";

// One field per option. companyGiven and userGiven tell an option given with an empty value apart
// from one not given at all. When error is set, runCommand prints it with the usage and exits with
// 2 before any command runs.
struct Options {
    QString command;
    QString dataDir;
    QString company;
    bool companyGiven = false;
    QString user;
    bool userGiven = false;
    QString file;
    int lines = 50;
    QString error;
};

// Walks the arguments once. Each option takes the next argument as its value, and the first bare
// word becomes the command. For backup and restore only, the second bare word becomes the file.
// The walk stops at the first error, so later arguments are never looked at. Example: backup
// --data-dir d x.db gives command backup, dataDir d and file x.db; log extra sets error to
// 多余的参数：extra.
Options parseArgs(const QStringList& args)
{
    Options o;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Advances i past the value it takes, so the loop does not read that value again as an
        // argument. An option with nothing after it sets error instead.
        auto takeValue = [&](QString& into) {
            if (i + 1 >= args.size()) {
                o.error = QStringLiteral("选项 %1 缺少值").arg(a);
                return false;
            }
            into = args[++i];
            return true;
        };
        // --help replaces any command already read. A bare word after it then counts as extra, so
        // "init --help" prints the usage while "--help init" ends in an error.
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            o.command = QStringLiteral("help");
        } else if (a == QLatin1String("--data-dir")) {
            if (!takeValue(o.dataDir))
                return o;
        } else if (a == QLatin1String("--company")) {
            if (!takeValue(o.company))
                return o;
            o.companyGiven = true;
        } else if (a == QLatin1String("--user")) {
            if (!takeValue(o.user))
                return o;
            o.userGiven = true;
        } else if (a == QLatin1String("--lines")) {
            QString text;
            if (!takeValue(text))
                return o;
            bool ok = false;
            // Rejects 0, negative numbers and non-numbers such as "abc".
            o.lines = text.toInt(&ok);
            if (!ok || o.lines < 1) {
                o.error = QStringLiteral("行数应为正整数：%1").arg(text);
                return o;
            }
        } else if (a.startsWith(QLatin1String("--"))) {
            o.error = QStringLiteral("未知选项：%1").arg(a);
            return o;
        } else if (o.command.isEmpty()) {
            o.command = a;
        } else if (o.file.isEmpty() && (o.command == QLatin1String("backup") || o.command == QLatin1String("restore"))) {
            o.file = a;
        } else {
            o.error = QStringLiteral("多余的参数：%1").arg(a);
            return o;
        }
    }
    return o;
}

// The command and the user named, never a value read from the input.
void startLog(const QString& dir, const Options& o)
{
    // The log goes into the data folder, so callers start it only once that folder exists or has
    // been made.
    applog::open(dir, QStringLiteral("chengyan-admin"));
    applog::info(QStringLiteral("chengyan-admin %1 %2%3，数据文件夹 %4")
                     .arg(applog::version(), o.command, o.userGiven ? QStringLiteral(" --user ") + o.user : QString(), dir));
}

// Opens the data folder's database with every table in place.
std::unique_ptr<Database> openPrepared(const QString& dir, QTextStream& err)
{
    // Returns null after writing the reason to err, whether the connection or the table
    // preparation failed. The DataModule lives only for the preparation; the caller keeps just the
    // database.
    auto db = std::make_unique<Database>(ConnectionSettings::forDataDir(dir));
    if (const Outcome opened = db->open(); !opened) {
        err << opened.message() << Qt::endl;
        return nullptr;
    }
    DataModule dm(*db);
    if (const Outcome prepared = firststart::prepareDatabase(dm); !prepared) {
        err << prepared.message() << Qt::endl;
        return nullptr;
    }
    return db;
}

QString dataDirOf(const Options& o)
{
    // A relative --data-dir is resolved against the current working directory.
    return o.dataDir.isEmpty() ? defaultDataDir() : QDir(o.dataDir).absolutePath();
}

int passwd(const Options& o, QTextStream& in, QTextStream& out, QTextStream& err)
{
    // The user name is checked before the folder, and a missing or blank --user exits with 2.
    if (!o.userGiven || o.user.trimmed().isEmpty()) {
        err << QStringLiteral("请用 --user 指定用户名") << Qt::endl;
        return 2;
    }
    const QString dir = dataDirOf(o);
    if (!QFileInfo::exists(dir)) {
        err << QStringLiteral("数据文件夹“%1”不存在").arg(dir) << Qt::endl;
        return 1;
    }
    startLog(dir, o);
    // Reads exactly one line. The null check tells end of input apart from an empty line, and an
    // empty line is accepted as the empty password.
    const QString password = in.readLine();
    if (in.status() != QTextStream::Ok && password.isNull()) {
        err << QStringLiteral("没有读到新密码") << Qt::endl;
        return 2;
    }
    auto db = openPrepared(dir, err);
    if (!db)
        return 1;
    try {
        // Spaces around the typed password are trimmed before it is set. The user name is passed
        // as given, and only the success message shows it trimmed.
        const Outcome set = users::setPasswordByName(*db, o.user, password.trimmed());
        if (!set) {
            err << set.message() << Qt::endl;
            return 1;
        }
    } catch (const DbError& e) {
        err << e.message() << Qt::endl;
        return 1;
    }
    out << QStringLiteral("已设置“%1”的密码").arg(o.user.trimmed()) << Qt::endl;
    return 0;
}

int init(const Options& o, QTextStream& out, QTextStream& err)
{
    // A --company given but blank is refused before any folder or database is touched.
    if (o.companyGiven && o.company.trimmed().isEmpty()) {
        err << company::EmptyNameMessage << Qt::endl;
        return 2;
    }
    const QString dir = dataDirOf(o);
    // mkpath also succeeds when the folder already exists, so init can be run again.
    if (!QDir().mkpath(dir)) {
        err << QStringLiteral("无法创建数据文件夹“%1”").arg(dir) << Qt::endl;
        return 1;
    }
    startLog(dir, o);
    Database db(ConnectionSettings::forDataDir(dir));
    if (const Outcome opened = db.open(); !opened) {
        err << opened.message() << Qt::endl;
        return 1;
    }
    DataModule dm(db);
    if (const Outcome prepared = firststart::prepareDatabase(dm); !prepared) {
        err << prepared.message() << Qt::endl;
        return 1;
    }
    try {
        // ensureRecords adds only missing records, and report.added collects one printable line
        // per addition.
        firststart::Report report = firststart::ensureRecords(dm);
        // A zero count of added layouts adds no line.
        if (const int layouts = labels::ensureLayouts(db))
            report.added << QStringLiteral("标签版式 %1 个").arg(layouts);
        // The name is written only when none is stored yet, so running init again with another
        // --company does not rename the company.
        if (report.companyMissing && o.companyGiven) {
            if (const Outcome saved = company::save(db, {o.company, {}, {}, {}}); !saved) {
                err << saved.message() << Qt::endl;
                // A name that company::save refuses exits with 2, like other mistakes in the call.
                return 2;
            }
            report.added << QStringLiteral("公司名称“%1”").arg(o.company.trimmed());
            // Reloads the name into the data module, whose login record the closing lines below
            // print.
            firststart::loadCompanyName(dm);
        }
        out << QStringLiteral("数据库：%1").arg(db.settings().describe()) << Qt::endl;
        out << QStringLiteral("数据文件夹：%1").arg(dir) << Qt::endl;
        if (report.added.isEmpty())
            out << QStringLiteral("没有需要添加的记录") << Qt::endl;
        for (const QString& line : report.added)
            out << QStringLiteral("已添加：") << line << Qt::endl;
        if (dm.login().CompanyName.isEmpty())
            out << QStringLiteral("尚未设置公司名称（用 --company 设置，或在首次启动时输入）") << Qt::endl;
        else
            out << QStringLiteral("公司名称：%1").arg(dm.login().CompanyName) << Qt::endl;
    } catch (const DbError& e) {
        err << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}

// An empty result means the reason is already on err. The log is started only in a folder that
// exists.
QString existingDataDir(const Options& o, QTextStream& err)
{
    const QString dir = dataDirOf(o);
    if (!QFileInfo::exists(dir)) {
        err << QStringLiteral("数据文件夹“%1”不存在").arg(dir) << Qt::endl;
        return {};
    }
    startLog(dir, o);
    return dir;
}

int upgrade(const Options& o, QTextStream& out, QTextStream& err)
{
    const QString dir = existingDataDir(o, err);
    if (dir.isEmpty())
        return 1;
    // No preparation step here: upgradeDatabase gets the bare connection and echoes each statement
    // through the callback to out.
    Database db(ConnectionSettings::forDataDir(dir));
    if (const Outcome opened = db.open(); !opened) {
        err << opened.message() << Qt::endl;
        return 1;
    }
    const Outcome done = maintenance::upgradeDatabase(db, [&](const QString& statement) { out << statement << Qt::endl; });
    if (!done) {
        err << done.message() << Qt::endl;
        return 1;
    }
    out << maintenance::UpgradeDoneMessage << Qt::endl;
    return 0;
}

int backupOrRestore(const Options& o, QTextStream& out, QTextStream& err)
{
    // The file is checked before the folder, and a missing file exits with 2.
    if (o.file.isEmpty()) {
        err << QStringLiteral("请指定备份文件") << Qt::endl;
        return 2;
    }
    const QString dir = existingDataDir(o, err);
    if (dir.isEmpty())
        return 1;
    const ConnectionSettings settings = ConnectionSettings::forDataDir(dir);
    // A relative file is resolved against the working directory, so the messages show the full
    // path.
    const QString file = QFileInfo(o.file).absoluteFilePath();
    // Restore works from the settings without opening a connection here. It reports through kept
    // where the replaced database was left.
    if (o.command == QLatin1String("restore")) {
        QString kept;
        const Outcome r = maintenance::restoreDatabase(settings, file, &kept);
        if (!r) {
            err << r.message() << Qt::endl;
            return 1;
        }
        out << QStringLiteral("已恢复：%1").arg(file) << Qt::endl << QStringLiteral("被替换的数据库：%1").arg(kept) << Qt::endl;
        return 0;
    }
    Database db(settings);
    if (const Outcome opened = db.open(); !opened) {
        err << opened.message() << Qt::endl;
        return 1;
    }
    if (const Outcome b = maintenance::backupDatabase(db, file); !b) {
        err << b.message() << Qt::endl;
        return 1;
    }
    out << QStringLiteral("已备份到：%1").arg(file) << Qt::endl;
    return 0;
}

int showLog(const Options& o, QTextStream& out, QTextStream& err)
{
    // No startLog here, so showing the log does not first open it for writing.
    const QString dir = o.dataDir.isEmpty() ? defaultDataDir() : QDir(o.dataDir).absolutePath();
    if (!QFileInfo::exists(applog::logFile(dir))) {
        err << QStringLiteral("没有日志文件“%1”").arg(applog::logFile(dir)) << Qt::endl;
        return 1;
    }
    // tail gives at most the last o.lines lines. Each line ends with a plain newline, and a single
    // flush follows.
    for (const QString& line : applog::tail(dir, o.lines))
        out << line << '\n';
    out << Qt::flush;
    return 0;
}

int demo(const Options& o, QTextStream& out, QTextStream& err)
{
    // As with init, a data folder that does not exist yet is made (mkpath below).
    const QString dir = dataDirOf(o);
    // Only the demo file's parent folder is made; if the data folder does not exist yet, it is
    // created on the way.
    const QString file = maintenance::demoDatabaseFile(dir);
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
        err << QStringLiteral("无法创建文件夹“%1”").arg(QFileInfo(file).absolutePath()) << Qt::endl;
        return 1;
    }
    if (const Outcome built = applog::logged(QStringLiteral("建立演示数据库 %1").arg(file), maintenance::buildDemoDatabase(file));
        !built) {
        err << built.message() << Qt::endl;
        return 1;
    }
    out << QStringLiteral("演示数据库：%1").arg(file) << Qt::endl;
    return 0;
}

} // namespace

QString defaultDataDir()
{
    // A chengyan folder under Qt's generic data location, or under the home folder when Qt reports
    // no such location.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath();
    return QDir(base).absoluteFilePath(QStringLiteral("chengyan"));
}

namespace {

int runCommand(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err)
{
    const Options o = parseArgs(args);
    // Parse errors print the message and then the usage, with exit code 2.
    if (!o.error.isEmpty()) {
        err << o.error << Qt::endl << QString::fromUtf8(Usage);
        return 2;
    }
    // No command at all prints the usage to err and exits with 2. An explicit help prints it to
    // out and exits with 0.
    if (o.command.isEmpty() || o.command == QLatin1String("help")) {
        (o.command.isEmpty() ? err : out) << QString::fromUtf8(Usage);
        return o.command.isEmpty() ? 2 : 0;
    }
    if (o.command == QLatin1String("init"))
        return init(o, out, err);
    if (o.command == QLatin1String("passwd"))
        return passwd(o, in, out, err);
    if (o.command == QLatin1String("upgrade"))
        return upgrade(o, out, err);
    if (o.command == QLatin1String("backup") || o.command == QLatin1String("restore"))
        return backupOrRestore(o, out, err);
    if (o.command == QLatin1String("demo"))
        return demo(o, out, err);
    if (o.command == QLatin1String("log"))
        return showLog(o, out, err);
    // An unknown command word also exits with 2, after the usage.
    err << QStringLiteral("未知命令：%1").arg(o.command) << Qt::endl << QString::fromUtf8(Usage);
    return 2;
}

} // namespace

int runAdminTool(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err)
{
    const int rc = runCommand(args, in, out, err);
    // Runs for every command, including help, parse errors and log, which never call startLog.
    applog::info(QStringLiteral("chengyan-admin 结束（%1）").arg(rc));
    applog::close();
    return rc;
}
