/*
 * Builds a demo SQLite database by simulating a small stationery shop trading for a number of days
 * that end on today. Builder first saves master data (company, staff with logins, customers, a
 * catalogue of stocked products and counter services, fund accounts and items) and an opening
 * delivery, then runs tradeDay once per day: purchases, sales documents, till sales, customer
 * payments and refunds, and the shop's own bookings. The data module's clock is pointed at the
 * simulated day, so every saving service sees that day as now. Draws come from a seeded generator,
 * so equal options and seed give equal draws. The file is built under a ".part" name and only
 * renamed over the target once the whole build has succeeded.
 */
#include "maintenance/demo_data.h"

#include "accounts/customer_funds.h"
#include "shop/company.h"
#include "shop/first_start.h"
#include "shop/user_rights.h"
#include "shop/users.h"
#include "data/data_module.h"
#include "data/database.h"
#include "funds/funds.h"
#include "kit/pinyin.h"
#include "masterdata/customers.h"
#include "masterdata/product_categories.h"
#include "masterdata/products.h"
#include "masterdata/staff.h"
#include "pos/pos_checkout.h"
#include "pos/pos_sale.h"
#include "purchasing/purchasing.h"
#include "sales/customer_return.h"
#include "sales/sales_document.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <vector>

namespace maintenance {

namespace {

// A refusal of a service while building is a fault of the builder, not of
// the data: it ends the build with the service's own text.
struct BuildError {
    QString message;
};

// Turns a refused Outcome into a BuildError whose text is "what：message", so the build stops at
// the first refusal; a successful outcome passes without effect.
void need(const Outcome& o, const char* what)
{
    if (!o)
        throw BuildError{QStringLiteral("%1：%2").arg(QString::fromUtf8(what), o.message())};
}

// Result form: throws through the Outcome overload before the value is read, so a failed Result's
// value is never used.
template <typename T>
T need(const Result<T>& r, const char* what)
{
    need(r.outcome(), what);
    return r.value();
}

// splitmix64: small and the same everywhere, unlike the library's
// distributions.
class Rng {
public:
    // The whole generator state is this one number, so the sequence depends only on the seed and
    // how many draws came before.
    explicit Rng(quint64 seed) : s_(seed) {}
    // Each call advances the state by a fixed increment and mixes it with two xor-shift-multiply
    // rounds and a final xor-shift.
    quint64 next()
    {
        quint64 z = (s_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Inclusive on both ends and needs hi >= lo; for example between(5, 9) takes next() modulo 5,
    // so a remainder of 3 gives 8.
    int between(int lo, int hi) { return lo + int(next() % quint64(hi - lo + 1)); }
    // True for percent of the hundred values 1..100, so chance(30) holds when the draw is 1 to 30.
    bool chance(int percent) { return between(1, 100) <= percent; }
    // Uniform over the container's indexes; the container must not be empty.
    template <typename C>
    const auto& pick(const C& c) { return c[size_t(between(0, int(c.size()) - 1))]; }

private:
    quint64 s_;
};

// One leaf category of the catalogue. minFen and maxFen bound the price in fen; every pair of
// brand and model becomes a candidate product with one grade drawn for it; expires gives that
// product's purchase lots an expiry date.
struct Kind {
    const char* name;
    const char* unit;
    int minFen;
    int maxFen;
    std::vector<const char*> models;
    std::vector<const char*> grades;
    std::vector<const char*> brands;
    bool expires = false;
};

struct Group {
    const char* name;
    std::vector<Kind> kinds;
};

// Built once on first use and shared for the rest of the program.
const std::vector<Group>& catalogue()
{
    static const std::vector<Group> g = {
        {"书写工具",
         {{"中性笔", "支", 150, 600, {"0.38mm", "0.5mm", "0.7mm"}, {"黑色", "蓝色", "红色"}, {"晨光", "得力", "真彩", "斑马", "百乐"}},
          {"圆珠笔", "支", 100, 400, {"0.5mm", "0.7mm"}, {"黑色", "蓝色", "红色"}, {"晨光", "得力", "白雪"}},
          {"铅笔", "支", 50, 300, {"HB", "2B", "2H", "4B"}, {"六角杆", "三角杆"}, {"中华", "马利", "施德楼"}},
          {"自动铅笔", "支", 400, 2800, {"0.3mm", "0.5mm", "0.7mm"}, {"黑杆", "白杆"}, {"晨光", "百乐", "斑马"}},
          {"钢笔", "支", 1500, 9800, {"明尖", "暗尖", "EF尖"}, {"黑色", "蓝色"}, {"英雄", "百乐"}},
          {"记号笔", "支", 200, 800, {"单头", "双头"}, {"黑色", "红色", "蓝色"}, {"晨光", "得力", "白雪"}},
          {"荧光笔", "支", 150, 600, {"单头", "斜头"}, {"黄色", "绿色", "粉色"}, {"晨光", "斑马"}},
          {"笔芯", "支", 50, 300, {"0.38mm", "0.5mm"}, {"黑色", "蓝色", "红色"}, {"晨光", "得力", "真彩"}}}},
        {"纸品本册",
         {{"笔记本", "本", 300, 2800, {"A5 60页", "B5 80页", "A4 100页"}, {"软抄", "胶装"}, {"晨光", "得力", "国誉"}},
          {"便利贴", "本", 150, 900, {"76x76mm", "76x127mm"}, {"黄色", "粉色"}, {"得力", "齐心"}},
          {"复印纸", "包", 1900, 3300, {"A4 70g", "A4 80g", "A3 70g"}, {"500张"}, {"得力", "齐心", "天章"}},
          {"作业本", "本", 50, 300, {"16K", "32K"}, {"拼音", "田字格", "作文", "英语"}, {"晨光", "广博"}},
          {"信封", "包", 200, 900, {"5号", "7号", "9号"}, {"20只"}, {"得力", "广博"}},
          {"账本", "本", 300, 1500, {"三栏", "多栏", "数量金额"}, {"16K"}, {"得力", "齐心"}}}},
        {"办公用品",
         {{"订书机", "个", 900, 5800, {"12号", "10号", "省力型"}, {"黑色", "蓝色"}, {"得力", "齐心", "益而高"}},
          {"订书钉", "盒", 100, 500, {"12号", "10号"}, {"1000枚"}, {"得力", "齐心"}},
          {"回形针", "盒", 100, 450, {"29mm", "50mm"}, {"100枚"}, {"得力", "齐心"}},
          {"剪刀", "把", 400, 2200, {"170mm", "210mm"}, {"黑色", "蓝色"}, {"得力", "晨光"}},
          {"胶水", "瓶", 150, 450, {"50ml", "125ml"}, {"透明"}, {"得力", "晨光"}, true},
          {"固体胶", "支", 150, 550, {"9g", "21g", "36g"}, {"白色"}, {"得力", "晨光", "齐心"}, true},
          {"透明胶带", "卷", 100, 700, {"18mm", "48mm"}, {"透明"}, {"得力", "齐心"}},
          {"长尾夹", "盒", 400, 1400, {"19mm", "25mm", "32mm", "41mm"}, {"黑色"}, {"得力", "齐心"}}}},
        {"文件管理",
         {{"文件夹", "个", 300, 1500, {"A4 单夹", "A4 双夹", "强力夹"}, {"蓝色", "黑色", "透明"}, {"得力", "齐心", "广博"}},
          {"档案盒", "个", 400, 1200, {"35mm", "55mm", "75mm"}, {"蓝色", "白色"}, {"得力", "齐心"}},
          {"资料册", "本", 600, 2800, {"20页", "40页", "60页"}, {"黑色", "透明"}, {"得力", "齐心"}},
          {"拉链袋", "个", 100, 450, {"A4", "A5", "B5"}, {"透明", "蓝色"}, {"得力", "广博"}}}},
        {"学生文具",
         {{"橡皮", "块", 50, 400, {"2B", "4B", "大号"}, {"白色"}, {"晨光", "得力", "中华", "马利"}},
          {"直尺", "把", 100, 500, {"15cm", "20cm", "30cm"}, {"透明"}, {"得力", "晨光"}},
          {"卷笔刀", "个", 300, 3800, {"手摇", "电动", "双孔"}, {"蓝色", "粉色"}, {"得力", "晨光"}},
          {"笔袋", "个", 900, 5500, {"大容量", "双层", "帆布"}, {"黑色", "粉色", "灰色"}, {"晨光", "得力", "广博"}},
          {"修正带", "个", 200, 900, {"5mmx6m", "5mmx12m"}, {"蓝色", "粉色"}, {"晨光", "得力", "国誉"}, true},
          {"圆规", "个", 400, 2400, {"金属", "学生"}, {"银色"}, {"得力", "晨光"}}}},
        {"美术用品",
         {{"水彩笔", "盒", 700, 3800, {"12色", "24色", "36色"}, {"纸盒"}, {"晨光", "马利", "真彩"}},
          {"油画棒", "盒", 600, 2800, {"12色", "24色", "36色"}, {"纸盒"}, {"马利", "樱花"}},
          {"彩色铅笔", "盒", 900, 8800, {"12色", "24色", "48色"}, {"油性", "水溶性"}, {"马利", "施德楼", "中华"}},
          {"素描纸", "包", 600, 2800, {"4K", "8K"}, {"20张"}, {"马利", "得力"}},
          {"水粉颜料", "盒", 1600, 7500, {"12色", "24色"}, {"12ml"}, {"马利", "樱花"}, true}}},
        {"桌面用品",
         {{"计算器", "个", 1600, 11800, {"12位", "14位", "语音型", "科学型"}, {"黑色", "白色"}, {"得力", "齐心"}},
          {"笔筒", "个", 600, 3800, {"圆形", "方形", "多格"}, {"黑色", "白色"}, {"得力", "齐心", "广博"}},
          {"台历", "本", 900, 3200, {"大号", "小号"}, {"2027年"}, {"广博", "得力"}},
          {"桌面收纳盒", "个", 900, 5800, {"三格", "四格", "抽屉式"}, {"白色", "粉色"}, {"得力", "齐心"}}}},
    };
    return g;
}

// Services of the counter: no stock, sold by the piece.
struct Service {
    // Priced exactly in fen; unlike shelf goods the price is not rounded to half a yuan.
    const char* name;
    const char* unit;
    int fen;
};
const std::vector<Service>& services()
{
    static const std::vector<Service> s = {
        {"黑白复印 A4", "张", 20}, {"彩色复印 A4", "张", 100}, {"黑白打印 A4", "张", 50},
        {"胶装装订", "本", 500},   {"塑封 A4", "张", 200},    {"扫描 A4", "张", 100},
    };
    return s;
}

// The order matters: the first 18 names are organisations (longer than three characters) and the
// last 12 are people. masterData tells them apart by length, and salesDocument and payment treat
// indexes below 18 as organisations, because customers_ is filled in this same order.
const QStringList& customerNames()
{
    static const QStringList n = {
        QStringLiteral("城关第一小学"),   QStringLiteral("实验小学"),         QStringLiteral("育才中学"),
        QStringLiteral("第二中学"),       QStringLiteral("阳光幼儿园"),       QStringLiteral("华信科技有限公司"),
        QStringLiteral("宏达建筑工程公司"), QStringLiteral("博文教育培训中心"), QStringLiteral("县人民医院"),
        QStringLiteral("新华街道办事处"),   QStringLiteral("金桥会计师事务所"), QStringLiteral("恒通物流有限公司"),
        QStringLiteral("星光广告设计部"),   QStringLiteral("民生超市"),         QStringLiteral("东方律师事务所"),
        QStringLiteral("县税务局"),         QStringLiteral("明德书画社"),       QStringLiteral("绿源农业合作社"),
        QStringLiteral("张伟"),           QStringLiteral("李娜"),             QStringLiteral("王芳"),
        QStringLiteral("刘洋"),           QStringLiteral("陈静"),             QStringLiteral("杨磊"),
        QStringLiteral("赵敏"),           QStringLiteral("黄强"),             QStringLiteral("周杰"),
        QStringLiteral("吴秀英"),         QStringLiteral("徐明"),             QStringLiteral("孙丽"),
    };
    return n;
}

// Index roles follow this order: the first is the manager who books the shop's money, the first
// three can log in and work the till, and the second handles cash refunds.
struct StaffSeed {
    const char* name;
    const char* sex;
};
const std::vector<StaffSeed>& staffSeeds()
{
    static const std::vector<StaffSeed> s = {{"林晓梅", "女"}, {"郑国强", "男"}, {"何丽娟", "女"},
                                             {"罗志刚", "男"}, {"谢雨欣", "女"}, {"韩建华", "男"}};
    return s;
}

// The builder's own record of each product saved, kept in creation order; bottom is the low stock
// limit that restock compares against.
struct Product {
    QString number;
    QString barcode;
    Money price;  // reference price
    Money cost;   // usual purchase price
    bool stocked = true;
    bool expires = false;
    int bottom = 0;
};

// EAN-13 check digit: the twelve digits are weighted 1, 3, 1, 3, … from the left. For
// "690023000097" the sum is 74, so (10 - 4) % 10 gives 6; the outer modulo turns a sum that is a
// multiple of 10 into 0. Expects twelve ASCII digits.
int ean13CheckDigit(const QString& first12)
{
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (first12.at(i).unicode() - '0') * (i % 2 == 0 ? 1 : 3);
    return (10 - sum % 10) % 10;
}

// Money as two-decimal text, the form in which every service here is handed an amount.
QString yuan(Money m) { return m.toFixed2(); }

// Rounds a price to the 0.5 yuan a shop would ask.
Money shopPrice(int fen)
{
    // Counts half-yuan steps rounded to nearest: 378 fen gives (378 + 25) / 50 = 8, that is 4.00
    // yuan; 10 fen gives 0 and is raised to one step (0.50), so no shelf price is zero. fromUnits
    // takes fen times 100 here and in addProduct.
    const int halfYuan = std::max(1, (fen + 25) / 50);
    return Money::fromUnits(qint64(halfYuan) * 50 * 100);
}

// Holds the generator, the simulated day and the numbers returned by the services. staff_ and
// staffNames_, and customers_ and customerNames_, are filled together and must stay index-aligned.
class Builder {
public:
    Builder(DataModule& dm, const DemoOptions& o, const DemoProgress& progress)
        : dm_(dm)
        , db_(dm.db())
        , o_(o)
        , progress_(progress)
        , rng_(o.seed)
    {
    }

    void run()
    {
        // Chosen so the last simulated day is today: with 90 days the first is today minus 89 and
        // d runs 0..89.
        first_ = o_.today.addDays(-(o_.days - 1));
        // From here on, assigning day_ changes what the data module reports as the date.
        dm_.setClock([this] { return day_; });
        // Master data and the opening delivery are dated the first day.
        day_ = first_;
        masterData();
        openingStock();
        for (int d = 0; d < o_.days; ++d) {
            day_ = first_.addDays(d);
            tradeDay(d);
            if (progress_)
                progress_(d + 1, o_.days);
        }
    }

private:
    // ---- master data ----
    void masterData()
    {
        // The company name is read into the data module only after it has been saved.
        need(company::save(db_, {QStringLiteral("澄砚文具店（演示）"), QStringLiteral("人民路 88 号"),
                                 QStringLiteral("0571-86660000"), QStringLiteral("林晓梅")}),
             "公司名称");
        firststart::loadCompanyName(dm_);

        for (const StaffSeed& s : staffSeeds()) {
            staff::Member m;
            m.name = QString::fromUtf8(s.name);
            m.initials = pinyin::head(m.name);
            m.sex = QString::fromUtf8(s.sex);
            // "139" plus eight digits makes an eleven-digit mobile number.
            m.mobile = QStringLiteral("139%1").arg(rng_.between(10000000, 99999999));
            staff_ << need(staff::create(dm_, m), "职员");
            staffNames_ << m.name;
        }
        // The manager and the two cashiers can log in, with an empty
        // password, so that learners try the counter and the rights too.
        for (int i = 0; i < 3; ++i)
            staffLogin(staff_[i], i == 0 ? LoginContext::ManagerCategory : LoginContext::ClerkCategory);

        // The default customer number from the login record, used for every till sale.
        walkIn_ = dm_.login().DefaultCustomerNo;
        for (const QString& name : customerNames()) {
            customers::Customer c;
            c.name = name;
            c.initials = pinyin::head(name);
            // Relies on the name list: people have names of at most three characters,
            // organisations longer ones.
            const bool person = name.size() <= 3;
            if (person)
                c.mobile = QStringLiteral("13%1%2").arg(rng_.between(5, 9)).arg(rng_.between(10000000, 99999999));
            else
                c.phone = QStringLiteral("0571-8%1").arg(rng_.between(1000000, 9999999));
            if (!person && rng_.chance(60)) {
                static const QStringList surnames = {QStringLiteral("王"), QStringLiteral("李"), QStringLiteral("张"),
                                                     QStringLiteral("刘"), QStringLiteral("陈"), QStringLiteral("周")};
                // The contact title follows the kind of organisation: teacher for schools, manager
                // for firms, otherwise director.
                const bool school = name.contains(QStringLiteral("学")) || name.contains(QStringLiteral("幼儿园")) ||
                                    name.contains(QStringLiteral("培训"));
                const bool firm = name.contains(QStringLiteral("公司")) || name.contains(QStringLiteral("超市")) ||
                                  name.contains(QStringLiteral("部")) || name.contains(QStringLiteral("所"));
                c.otherContact = QStringLiteral("联系人：") + rng_.pick(surnames) +
                                 (school ? QStringLiteral("老师") : firm ? QStringLiteral("经理") : QStringLiteral("主任"));
            }
            if (!person && rng_.chance(30))
                c.memo = QStringLiteral("月底对账");
            customers_ << need(customers::create(dm_, c), "客户");
            customerNames_ << name;
        }

        // Shared by products and services so that every barcode built from it differs.
        int serial = 0;
        for (const Group& g : catalogue()) {
            const QString group = need(masterdata::addCategory(db_, QString(), QString::fromUtf8(g.name)), "分类");
            for (const Kind& k : g.kinds) {
                const QString leaf = need(masterdata::addCategory(db_, group, QString::fromUtf8(k.name)), "分类");
                // Nearly every brand and model, with one of the grades each. The
                // models run from small to large and the brands from plain to
                // dear, so prices rise along both as on a real shelf.
                const int brands = int(k.brands.size()), models = int(k.models.size());
                for (int b = 0; b < brands; ++b)
                    for (int m = 0; m < models; ++m) {
                        // About 8 in 100 brand-and-model pairs are left out, so shelves are not
                        // perfectly full.
                        if (!rng_.chance(92))
                            continue;
                        const char* grade = rng_.pick(k.grades);
                        // Price rises with the model index (up to 55 points), the brand index (up
                        // to 25) and noise (0..5) above a base of 15 points of the range. Pen
                        // example: step (600 - 150) / 100 = 4; model 1 of 3 adds 27, brand 2 of 5
                        // adds 12, noise 3, so 150 + 4 × 57 = 378 fen, shelved at 4.00 yuan.
                        const int step = (k.maxFen - k.minFen) / 100;
                        const int fen = k.minFen + step * (15 + 55 * m / std::max(1, models - 1) +
                                                           25 * b / std::max(1, brands - 1) + rng_.between(0, 5));
                        addProduct(leaf, QString::fromUtf8(k.brands[size_t(b)]) + QString::fromUtf8(k.name),
                                   QString::fromUtf8(k.models[size_t(m)]), QString::fromUtf8(grade),
                                   QString::fromUtf8(k.unit), fen, true, k.expires, ++serial);
                    }
            }
        }
        // Services get a top-level category of their own and no stock.
        const QString serviceGroup = need(masterdata::addCategory(db_, QString(), QStringLiteral("文印服务")), "分类");
        for (const Service& s : services())
            addProduct(serviceGroup, QString::fromUtf8(s.name), QString(), QString(), QString::fromUtf8(s.unit), s.fen,
                       false, false, ++serial);

        // The index roles follow this order: tradeDay uses the first for cash, the second for the
        // bank, the third for transfers from cash.
        for (const char* name : {"现金", "工商银行", "微信收款"})
            accounts_ << need(funds::addAccount(dm_, QString::fromUtf8(name)), "收支帐号");
        auto item = [this](const char* name, const char* category) {
            funds::Item i;
            i.name = QString::fromUtf8(name);
            i.pinyin = pinyin::head(i.name);
            i.category = QString::fromUtf8(category);
            return need(funds::addItem(dm_, i), "收支项目");
        };
        // Each item's number is kept by role so tradeDay and restock can book against it.
        items_.opening = item("期初资金", "收入");
        items_.shopIncome = item("门市营业款", "收入");
        items_.scrap = item("废品回收", "收入");
        items_.rent = item("房租", "支出");
        items_.wages = item("员工工资", "支出");
        items_.utilities = item("水电费", "支出");
        items_.freight = item("运输费", "支出");
        items_.sundry = item("办公杂费", "支出");
    }

    // Gives the staff member a login of the given category with an empty password and every right
    // switched on: the rights tree is walked depth first and each node is saved as granted.
    void staffLogin(const QString& staffNo, const QString& category)
    {
        need(users::assignPassword(db_, staffNo, category, QString()), "密码");
        // The user's numeric ID is needed by the rights calls; it is looked up by staff number.
        const int id = db_.scalar(QStringLiteral("SELECT ID FROM zyinfo WHERE 编号 = :no"), {{"no", staffNo}}).toInt();
        userrights::addMissingRows(db_, id);
        QList<userrights::Saved> all;
        // A std::function so that the lambda can call itself for the children.
        std::function<void(const QList<userrights::Node>&)> walk = [&](const QList<userrights::Node>& nodes) {
            for (const userrights::Node& n : nodes) {
                all << userrights::Saved{n.id, true};
                walk(n.children);
            }
        };
        walk(userrights::loadTree(db_, id));
        userrights::save(db_, id, all);
    }

    void addProduct(const QString& category, const QString& name, const QString& model, const QString& grade,
                    const QString& unit, int fen, bool stocked, bool expires, int serial)
    {
        masterdata::ProductInput in;
        in.category = category;
        in.name = name;
        in.pinyin = pinyin::head(name);
        in.model = model;
        in.guige = grade;
        in.unit = unit;
        in.kind = stocked ? masterdata::StockKind : masterdata::NonStockKind;
        // "69" plus the ten-digit, zero-padded 23000000 + serial × 97: serial 1 gives
        // "690023000097", and the check digit 6 completes "6900230000976".
        const QString first12 = QStringLiteral("69%1").arg(23000000 + serial * 97, 10, 10, QLatin1Char('0'));
        in.barcode = first12 + QString::number(ean13CheckDigit(first12));
        Product p;
        p.stocked = stocked;
        p.expires = expires;
        p.barcode = in.barcode;
        // Services keep their exact price; shelf goods are rounded by shopPrice.
        p.price = stocked ? shopPrice(fen) : Money::fromUnits(qint64(fen) * 100);
        // Stationery is bought at 55 to 70 per cent of its shelf price.
        p.cost = stocked ? Money::fromUnits(p.price.units() * rng_.between(55, 70) / 100 / 100 * 100) : Money();
        in.referencePrice = yuan(p.price);
        in.purchasePrice = yuan(p.cost);
        if (stocked) {
            // Lower limit 5..20 and upper limit 150..400; roughly 15 in 100 products get a
            // discount of 0.1.
            p.bottom = rng_.between(5, 20);
            in.bottom = QString::number(p.bottom);
            in.top = QString::number(rng_.between(150, 400));
            if (rng_.chance(15))
                in.discount = QStringLiteral("0.1");
        }
        // The outcome is checked through need; the product number is read only after that.
        const masterdata::ProductSaved saved = masterdata::createProduct(db_, in, nullptr);
        need(saved.outcome, "产品");
        p.number = saved.number;
        products_.push_back(p);
    }

    // ---- purchases ----
    void openingStock()
    {
        // One delivery per supplier visit: the catalogue in lots of 30 lines.
        QList<purchasing::PurchaseLine> lines;
        // Every stocked product gets 30..120 pieces in tens, saved as deliveries of 30 lines; a
        // final shorter delivery carries the rest.
        for (const Product& p : products_) {
            if (!p.stocked)
                continue;
            purchasing::PurchaseLine l;
            l.productNo = p.number;
            l.quantity = rng_.between(3, 12) * 10;
            l.price = p.cost;
            if (p.expires)
                // A few lots run out soon, so that the shelf-life report has rows.
                l.expiry = rng_.chance(30) ? o_.today.addDays(rng_.between(5, 40)) : day_.addYears(2);
            lines << l;
            if (lines.size() == 30) {
                need(purchasing::savePurchase(dm_, day_, lines), "进货");
                lines.clear();
            }
        }
        if (!lines.isEmpty())
            need(purchasing::savePurchase(dm_, day_, lines), "进货");
    }

    // Reads the stored stock each time, since sales and returns in between change it.
    double stockOf(const QString& productNo)
    {
        return db_.scalar(QStringLiteral("SELECT kucun FROM spinfo WHERE bianhao = :b"), {{"b", productNo}}).toDouble();
    }

    void restock()
    {
        QList<purchasing::PurchaseLine> lines;
        for (const Product& p : products_) {
            // A few products are reordered late, so the stock alerts have rows.
            const bool late = (&p - products_.data()) % 20 == 7;
            // Services have no stock and are never reordered.
            if (!p.stocked || stockOf(p.number) > (late ? 1 : p.bottom * 2))
                continue;
            purchasing::PurchaseLine l;
            l.productNo = p.number;
            l.quantity = rng_.between(5, 15) * 10;
            // Suppliers' prices move a little from delivery to delivery.
            l.price = Money::fromUnits(p.cost.units() * rng_.between(95, 106) / 100 / 100 * 100);
            if (p.expires)
                l.expiry = day_.addYears(2);
            lines << l;
            // At most 25 lines per delivery; products past that wait for the next restock, a week
            // later.
            if (lines.size() == 25)
                break;
        }
        if (lines.isEmpty())
            return;
        need(purchasing::savePurchase(dm_, day_, lines), "进货");
        // Freight of 20..80 yuan in tens, paid from cash.
        book(funds::Direction::Expense, accounts_[0], items_.freight, rng_.between(2, 8) * 10, QStringLiteral("进货运费"));
    }

    void purchaseReturn()
    {
        // Up to 20 random draws for a stocked product holding at least 10; it returns 1..5 pieces
        // at its usual cost. If no draw qualifies, nothing is returned that day.
        for (int tries = 0; tries < 20; ++tries) {
            const Product& p = rng_.pick(products_);
            if (!p.stocked || stockOf(p.number) < 10)
                continue;
            need(purchasing::confirmReturn(dm_, p.number, day_, QString::number(rng_.between(1, 5)), yuan(p.cost)),
                 "退货");
            return;
        }
    }

    // ---- sales ----
    // Cheap things sell more often than dear ones: the cheaper of two
    // products drawn at random.
    const Product& saleableProduct(int quantity)
    {
        // Redraws until the product is a service or has stock for quantity. Services always
        // qualify, so a draw ends the loop once one of them is the cheaper of the pair.
        for (;;) {
            const Product& a = rng_.pick(products_);
            const Product& b = rng_.pick(products_);
            // On equal prices the first draw is taken.
            const Product& p = b.price < a.price ? b : a;
            if (!p.stocked || stockOf(p.number) >= quantity)
                return p;
        }
    }

    void salesDocument(sales::Mode mode)
    {
        sales::Draft d;
        d.mode = mode;
        // About 25 in 100 documents go instead to a customer holding a prepaid balance. The query
        // is ordered so that the same rows come in the same order and pick lands on the same
        // customer; a number not in customers_ falls back to the first customer.
        int c = rng_.between(0, int(customers_.size()) - 1);
        if (rng_.chance(25)) {
            // Customers who paid in advance come back to spend it.
            QSqlQuery q = db_.query(QStringLiteral("SELECT unitbianhao FROM zhuangwu WHERE jieyujine > 0 "
                                                   "ORDER BY unitbianhao"));
            QStringList inCredit;
            while (q.next())
                inCredit << q.value(0).toString();
            if (!inCredit.isEmpty())
                c = std::max<int>(0, int(customers_.indexOf(rng_.pick(inCredit))));
        }
        d.customerNo = customers_[c];
        d.customerName = customerNames_[c];
        const int s = rng_.between(0, int(staff_.size()) - 1);
        d.staffNo = staff_[s];
        d.staffName = staffNames_[s];
        d.date = day_;
        // Organisations buy 5..50 pieces in fives, people 1..4.
        const bool bulk = c < 18;  // schools and companies buy by the box
        // Sales carry 1..5 lines; repairs 0..1, and always a labour fee of 5..40 yuan.
        int lines = mode == sales::Mode::Sale ? rng_.between(1, 5) : rng_.between(0, 1);
        if (mode == sales::Mode::Repair) {
            static const QStringList repairs = {QStringLiteral("计算器维修"), QStringLiteral("钢笔换笔尖"),
                                                QStringLiteral("订书机维修"), QStringLiteral("卷笔刀维修"),
                                                QStringLiteral("台灯换开关")};
            d.repairItem = rng_.pick(repairs);
            d.labourFee = rng_.between(1, 8) * 5;
            d.repairRemark = QStringLiteral("已修好，试用正常");
        }
        while (d.lines.size() < lines) {
            const int quantity = bulk ? rng_.between(1, 10) * 5 : rng_.between(1, 4);
            const Product& p = saleableProduct(quantity);
            // A product already on the draft is skipped, so each product appears once per
            // document.
            if (d.holds(p.number))
                continue;
            Money price = p.price;
            if (bulk && rng_.chance(40))
                price = Money::fromUnits(price.units() * 9 / 10 / 100 * 100);
            need(sales::addLine(db_, d, p.number, yuan(price), QString::number(quantity)), "销售明细");
        }
        if (d.lines.isEmpty() && d.labourFee == 0)
            return;

        const Money due = sales::amountDue(d);
        const sales::AccountView account = sales::accountView(db_, d.customerNo);
        sales::SettleRequest r;
        // 1..55 settles in full, 56..78 at a discount, 79..100 on credit.
        const int roll = rng_.between(1, 100);
        if (roll <= 55) {
            r.settlement = sales::Settlement::Full;
        } else if (roll <= 78) {
            r.settlement = sales::Settlement::Discount;
            // The odd fen and a little more are let go.
            const qint64 wholeYuan = due.units() / Money::Scale;
            r.receivedText = QString::number(std::max<qint64>(0, wholeYuan - (wholeYuan > 50 ? rng_.between(0, 5) : 0)));
        } else {
            r.settlement = sales::Settlement::Credit;
            const qint64 wholeYuan = due.units() / Money::Scale;
            // Half the time nothing is paid now, otherwise half the whole yuan: due 37.80 leaves
            // "18".
            r.receivedText = rng_.chance(50) ? QStringLiteral("0") : QString::number(wholeYuan / 2);
        }
        // A customer with a prepaid balance pays from it about 70 times in 100 when it covers the
        // amount received; otherwise cash. Text that does not parse counts as zero.
        if (r.settlement != sales::Settlement::Credit && account.hasBalance()) {
            const Money received = r.settlement == sales::Settlement::Full
                                       ? due
                                       : Money::parse(r.receivedText).value_or(Money());
            r.method = received <= account.balance && rng_.chance(70) ? sales::Method::Balance : sales::Method::Cash;
        }
        need(sales::settle(dm_, d, r), "结算");
        // Only organisations' lines are kept, since only they return goods later.
        if (!bulk)
            return;
        for (const sales::DraftLine& l : d.lines)
            sold_.push_back({d.customerNo, d.customerName, l.productNo, l.price, int(l.quantity)});
    }

    void customerReturn()
    {
        if (sold_.empty())
            return;
        // Returns come from the 40 most recent kept lines: with 100 kept, from index 60 to 99. At
        // most 3 pieces, and never more than were sold.
        const SoldLine& s = sold_[size_t(rng_.between(std::max(0, int(sold_.size()) - 40), int(sold_.size()) - 1))];
        sales::CustomerReturn r;
        r.customerNo = s.customerNo;
        r.customerName = s.customerName;
        const int st = rng_.between(0, int(staff_.size()) - 1);
        r.staffNo = staff_[st];
        r.staffName = staffNames_[st];
        r.productNo = s.productNo;
        r.date = day_;
        r.priceText = yuan(s.price);
        r.quantityText = QString::number(rng_.between(1, std::min(3, s.quantity)));
        need(sales::saveCustomerReturn(dm_, r), "客户退货");
    }

    void counterSales(int count)
    {
        // One till group per simulated day holds all that day's counter sales.
        const pos::PosGroup group = pos::openTill(db_, day_);
        for (int i = 0; i < count; ++i) {
            pos::PosDraft draft;
            // The first sale of a day is a one-line give-back (quantity -1) about 10 times in 100.
            const bool giveBack = i == 0 && rng_.chance(10);
            draft.setModes(giveBack, false);
            const int lines = giveBack ? 1 : rng_.between(1, 4);
            while (draft.size() < lines) {
                const Product& p = saleableProduct(3);
                const std::optional<pos::PosLine> line = pos::productByBarcode(db_, p.barcode);
                if (!line)
                    throw BuildError{QStringLiteral("条形码 %1 找不到产品").arg(p.barcode)};
                const int row = draft.add(*line);
                // Services sell 1..30 at once (copies and prints); stocked goods 1..3, which
                // saleableProduct(3) has checked the stock for.
                const int quantity = p.stocked ? rng_.between(1, 3) : rng_.between(1, 30);
                need(draft.setQuantity(row, giveBack ? -1 : quantity), "数量");
            }
            pos::CheckoutRequest r;
            r.lines = draft.lines();
            r.returnMode = giveBack;
            // The exact amount due is received, so no change is given.
            r.receivedText = pos::amountDueText(r.lines);
            // Rotates among the three staff who have logins.
            r.staffNo = staff_[i % 3];
            r.customerNo = walkIn_;
            r.group = group;
            // Sales are spaced 37 minutes apart from 8:30: the eighteenth, the most a day can
            // have, is at 18:59.
            r.at = QDateTime(day_, QTime(8, 30).addSecs(i * 37 * 60));
            const pos::CheckoutResult done = need(pos::checkout(db_, r), "收银");
            // Give-backs are left out of the takings booked on Saturday.
            if (!giveBack)
                counterTakings_ += done.received;
        }
    }

    // ---- customer money ----
    void payment()
    {
        // A customer in debt pays, or a regular pays in advance.
        QSqlQuery q = db_.query(QStringLiteral("SELECT unitbianhao, quankuanjine FROM zhuangwu WHERE quankuanjine > 0 "
                                               "ORDER BY unitbianhao"));
        std::vector<std::pair<QString, Money>> debts;
        while (q.next())
            debts.emplace_back(q.value(0).toString(), Money::fromVariant(q.value(1)));
        accounts::MoneyEntry e;
        e.date = day_;
        e.staffNo = staff_[0];
        if (!debts.empty() && rng_.chance(45)) {
            const auto& [customer, debt] = rng_.pick(debts);
            e.customerNo = customer;
            const Money paid = rng_.chance(60) ? debt : Money::fromYuan(std::max<qint64>(1, debt.units() / Money::Scale / 2));
            e.amountText = yuan(paid);
            e.summary = QStringLiteral("还欠款");
        } else {
            e.customerNo = customers_[rng_.between(0, 17)];
            e.amountText = QString::number(rng_.between(5, 30) * 100);
            e.summary = QStringLiteral("预存货款");
        }
        need(accounts::pay(dm_, e), "交费");
    }

    void cashRefund()
    {
        // Only balances of 20 yuan or more are refunded, half their whole yuan: 65.00 gives 32.
        QSqlQuery q = db_.query(QStringLiteral("SELECT unitbianhao, jieyujine FROM zhuangwu WHERE jieyujine >= 20 "
                                               "ORDER BY unitbianhao"));
        std::vector<std::pair<QString, Money>> balances;
        while (q.next())
            balances.emplace_back(q.value(0).toString(), Money::fromVariant(q.value(1)));
        if (balances.empty())
            return;
        const auto& [customer, balance] = rng_.pick(balances);
        accounts::MoneyEntry e;
        e.customerNo = customer;
        e.date = day_;
        e.staffNo = staff_[1];
        e.amountText = QString::number(std::max<qint64>(1, balance.units() / Money::Scale / 2));
        e.summary = QStringLiteral("客户要求退回部分预存款");
        need(accounts::refund(dm_, e), "退现金");
    }

    // ---- the shop's own money ----
    void book(funds::Direction direction, const QString& account, const QString& item, qint64 yuanAmount,
              const QString& summary)
    {
        funds::Booking b;
        b.direction = direction;
        b.date = day_;
        b.accountNo = account;
        b.itemNo = item;
        b.staffNo = staff_[0];
        b.amountText = QString::number(yuanAmount);
        b.summary = summary;
        need(funds::book(dm_, b), "收支");
    }

    // Moves whole yuan between two of the shop's accounts, entered by the first staff member.
    void transfer(const QString& from, const QString& to, qint64 yuanAmount, const QString& summary)
    {
        funds::Transfer t;
        t.date = day_;
        t.fromAccountNo = from;
        t.toAccountNo = to;
        t.staffNo = staff_[0];
        t.amountText = QString::number(yuanAmount);
        t.summary = summary;
        need(funds::transfer(dm_, t), "划转");
    }

    // Fixed calendar: opening funds on day 0; rent and utilities on the 1st of each month and on
    // day 0; wages on the 10th, labelled with the previous month. Day-index rules spread the rest:
    // restock on days 3, 10, 17…, purchase returns on 9, 26, 43…, customer returns on 5, 14, 23…,
    // payments every third day from 1, cash refunds on 20, 43…, scrap income on 29, 59….
    void tradeDay(int d)
    {
        const bool sunday = day_.dayOfWeek() == 7;
        if (d == 0) {
            book(funds::Direction::Income, accounts_[1], items_.opening, 80000, QStringLiteral("开业资金"));
            book(funds::Direction::Income, accounts_[0], items_.opening, 3000, QStringLiteral("备用金"));
        }
        if (day_.day() == 1 || d == 0) {
            book(funds::Direction::Expense, accounts_[1], items_.rent, 4500, QStringLiteral("%1月房租").arg(day_.month()));
            book(funds::Direction::Expense, accounts_[0], items_.utilities, rng_.between(280, 460),
                 QStringLiteral("%1月水电").arg(day_.month()));
        }
        if (day_.day() == 10)
            book(funds::Direction::Expense, accounts_[1], items_.wages, 3600 * 4,
                 QStringLiteral("%1月工资").arg(day_.addMonths(-1).month()));
        if (d % 7 == 3)
            restock();
        if (d % 17 == 9)
            purchaseReturn();
        {
            // Offices and schools are closed on Sundays: fewer documents.
            const int documents = sunday ? rng_.between(0, 1) : rng_.between(1, 3);
            for (int i = 0; i < documents; ++i)
                salesDocument(sales::Mode::Sale);
            if (rng_.chance(sunday ? 15 : 30))
                salesDocument(sales::Mode::Repair);
        }
        counterSales(rng_.between(sunday ? 10 : 5, sunday ? 18 : 12));
        if (d % 9 == 5)
            customerReturn();
        if (d % 3 == 1)
            payment();
        if (d % 23 == 20)
            cashRefund();
        if (rng_.chance(10))
            book(funds::Direction::Expense, accounts_[0], items_.sundry, rng_.between(2, 20) * 5,
                 QStringLiteral("购买清洁用品"));
        if (d % 30 == 29)
            book(funds::Direction::Income, accounts_[0], items_.scrap, rng_.between(20, 80),
                 QStringLiteral("纸箱回收"));
        // The counter's takings are booked at the end of each week and the
        // cash above the float goes to the bank.
        if (day_.dayOfWeek() == 6 && counterTakings_ > Money()) {
            const qint64 takings = counterTakings_.units() / Money::Scale;
            if (takings > 0) {
                book(funds::Direction::Income, accounts_[0], items_.shopIncome, takings, QStringLiteral("本周门市营业款"));
                if (rng_.chance(30))
                    transfer(accounts_[0], accounts_[2], std::max<qint64>(1, takings / 5),
                             QStringLiteral("微信零钱对账"));
                transfer(accounts_[0], accounts_[1], std::max<qint64>(1, takings * 4 / 5), QStringLiteral("营业款存银行"));
            }
            counterTakings_ = Money();
        }
    }

    // An organisation's sold line, kept for later customer returns.
    struct SoldLine {
        QString customerNo, customerName, productNo;
        Money price;
        int quantity;
    };
    struct Items {
        QString opening, shopIncome, scrap, rent, wages, utilities, freight, sundry;
    };

    // dm_, db_ and progress_ refer to the caller's objects and must outlive run(); the options are
    // copied.
    DataModule& dm_;
    Database& db_;
    DemoOptions o_;
    const DemoProgress& progress_;
    Rng rng_;
    QDate first_, day_;
    QStringList staff_, staffNames_, customers_, customerNames_, accounts_;
    QString walkIn_;
    Items items_;
    std::vector<Product> products_;
    std::vector<SoldLine> sold_;
    // Counter takings since the last Saturday.
    Money counterTakings_;
};

// Removes the file and its WAL, shared-memory and rollback-journal companions, so none is left to
// be paired with a new file of the same name.
void removeSqliteFile(const QString& file)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QString::fromLatin1(suffix));
}

} // namespace

// Always the data/SampleData.db file under the given folder, as an absolute path.
QString demoDatabaseFile(const QString& dataDir)
{
    return QDir(dataDir).absoluteFilePath(QStringLiteral("data/SampleData.db"));
}

// Fails on fewer than one day, on an unopenable file, or on any refusal while building; on failure
// neither a ".part" file nor a changed target is left.
Outcome buildDemoDatabase(const QString& file, const DemoOptions& given, const DemoProgress& progress)
{
    DemoOptions o = given;
    // A missing date means today by the machine's local clock.
    if (!o.today.isValid())
        o.today = QDate::currentDate();  // the local date
    if (o.days < 1)
        return Outcome::failure(QStringLiteral("演示数据至少要有一天"));
    // A ".part" left by an earlier build is removed first, so the new build starts from an empty
    // file.
    const QString part = file + QStringLiteral(".part");
    removeSqliteFile(part);
    Outcome result = Outcome::success();
    {
        // Scoped so that the connection is closed before the file is renamed.
        Database db(ConnectionSettings::sqlite(part));
        if (const Outcome opened = db.open(); !opened)
            return opened;
        DataModule dm(db);
        try {
            // The file is thrown away if anything fails, so nothing needs to
            // survive a crash half-way.
            db.exec(QStringLiteral("PRAGMA synchronous=OFF"));
            if (const Outcome prepared = firststart::prepareDatabase(dm); !prepared)
                throw BuildError{prepared.message()};
            firststart::ensureRecords(dm);
            Builder(dm, o, progress).run();
            // Full sync is restored and the WAL is checkpointed and truncated, so all data sits in
            // the main file; only that file is renamed, and its companions are removed later.
            db.exec(QStringLiteral("PRAGMA synchronous=FULL"));
            db.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        } catch (const BuildError& e) {
            result = Outcome::failure(QStringLiteral("无法建立演示数据库：") + e.message);
        } catch (const DbError& e) {
            result = Outcome::failure(QStringLiteral("无法建立演示数据库：") + e.message());
        }
        db.close();
    }
    // Any failure removes the partial file.
    if (!result) {
        removeSqliteFile(part);
        return result;
    }
    // The old target and its companions go first; if the rename then fails the partial file is
    // removed too, and no demo database remains.
    removeSqliteFile(file);
    if (!QFile::rename(part, file)) {
        removeSqliteFile(part);
        return Outcome::failure(QStringLiteral("无法建立演示数据库：不能写入“%1”").arg(file));
    }
    return Outcome::success();
}

} // namespace maintenance
