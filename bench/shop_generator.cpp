/*
 * Fills a new data folder's database with repeatable synthetic shop data: categories, products,
 * customers, staff, sales and, on request, purchases and returns. generateShop checks the options,
 * opens and prepares the database, refuses one that already has products, then calls the insert
 * functions in a fixed order, each inside its own transaction and timed separately. Each table
 * draws from its own Rng stream derived from the seed and the table name. insertProducts returns
 * ProductFacts, which sales and purchases read by product index; sales can hand back SoldLine
 * records so that insertPurchases replays stock day by day and rewrites each stocked product's
 * stock and average cost.
 */
#include "shop_generator.h"

#include "shop/first_start.h"
#include "data/data_module.h"
#include "data/database.h"
#include "data/numbering.h"
#include "data/product_costs.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <bit>
#include <cmath>

namespace shopgen {

namespace {

// A word of a generated name and its pinyin initials, as the search code of
// the program spells them (ASCII kept, spaces dropped).
struct Word {
    // `py` holds the pinyin initials; generated names concatenate these parts into the search code
    // written beside the name.
    const char* text;
    const char* py;
};

// One kind of product: its name, its unit, its shelf-price range in fen before rounding, and the
// variants, colours and brands a product of this kind is drawn from.
struct Kind {
    Word name;
    const char* unit;
    int minFen;
    int maxFen;
    std::vector<Word> variants;
    std::vector<int> colors;  // into colours(); empty when the name has none
    std::vector<int> brands;  // into brands()
};

// A top-level category; each of its kinds becomes one subcategory.
struct Group {
    Word name;
    std::vector<Kind> kinds;
};

const std::vector<Word>& brands()
{
    static const std::vector<Word> w = {
        {"晨光", "cg"}, {"得力", "dl"},   {"齐心", "qx"},   {"真彩", "zc"}, {"白雪", "bx"},
        {"斑马", "bm"}, {"百乐", "bl"},   {"三菱", "sl"},   {"国誉", "gy"}, {"广博", "gb"},
        {"马利", "ml"}, {"中华", "zh"},   {"施德楼", "sdl"}, {"辉柏嘉", "hbj"}, {"英雄", "yx"},
        {"樱花", "yh"}, {"益而高", "yeg"}, {"天章", "tz"},   {"道林", "dl"},
    };
    return w;
}

// The order must match brands(), since Kind::brands stores these values as indexes into that list.
enum Brand { CG, DL, QX, ZC, BX, BM, BL, SL, GY, GB, ML, ZH, SDL, HBJ, YX, YH, YEG, TZ, DLZ };

const std::vector<Word>& colours()
{
    static const std::vector<Word> w = {
        {"黑色", "hs"}, {"蓝色", "ls"}, {"红色", "hs"}, {"绿色", "ls"}, {"黄色", "hs"},
        {"粉色", "fs"}, {"紫色", "zs"}, {"白色", "bs"}, {"灰色", "hs"}, {"透明", "tm"},
    };
    return w;
}

// The order must match colours(), since Kind::colors stores these values as indexes into that
// list.
enum Colour { Black, Blue, Red, Green, Yellow, Pink, Purple, White, Grey, Clear };

// Seven groups holding 45 kinds, so insertCategories always adds 52 categories; insertProducts
// walks the same vector in the same order, which is what keeps a kind's index valid in both
// places.
const std::vector<Group>& catalogue()
{
    static const std::vector<Group> g = {
        {{"书写工具", "sxgj"},
         {
             {{"中性笔", "zxb"}, "支", 150, 800, {{"0.38mm", "0.38mm"}, {"0.5mm", "0.5mm"}, {"0.7mm", "0.7mm"}, {"1.0mm", "1.0mm"}},
              {Black, Blue, Red}, {CG, DL, ZC, BM, BL, SL, QX}},
             {{"圆珠笔", "yzb"}, "支", 100, 500, {{"0.5mm", "0.5mm"}, {"0.7mm", "0.7mm"}, {"1.0mm", "1.0mm"}},
              {Black, Blue, Red}, {CG, DL, ZC, BM, BX}},
             {{"铅笔", "qb"}, "支", 50, 400, {{"HB", "HB"}, {"2B", "2B"}, {"2H", "2H"}, {"4B", "4B"}, {"6B", "6B"}},
              {}, {ZH, SDL, HBJ, ML, DL}},
             {{"自动铅笔", "zdqb"}, "支", 300, 3000, {{"0.3mm", "0.3mm"}, {"0.5mm", "0.5mm"}, {"0.7mm", "0.7mm"}},
              {Black, White, Blue, Pink}, {CG, BL, BM, SL, SDL}},
             {{"钢笔", "gb"}, "支", 1000, 12000, {{"明尖", "mj"}, {"暗尖", "aj"}, {"EF尖", "EFj"}, {"F尖", "Fj"}},
              {Black, Blue, Red}, {YX, BL, SDL}},
             {{"记号笔", "jhb"}, "支", 200, 800, {{"单头", "dt"}, {"双头", "st"}, {"粗头", "ct"}, {"细头", "xt"}},
              {Black, Blue, Red}, {CG, DL, BX, BM, YH}},
             {{"荧光笔", "ygb"}, "支", 150, 600, {{"单头", "dt"}, {"双头", "st"}, {"斜头", "xt"}},
              {Yellow, Green, Pink, Blue, Purple}, {CG, DL, BM, ZC, QX}},
             {{"白板笔", "bbb"}, "支", 200, 600, {{"可擦", "kc"}, {"粗头", "ct"}, {"细头", "xt"}},
              {Black, Blue, Red}, {CG, DL, BX, ZC}},
             {{"笔芯", "bx"}, "支", 50, 300, {{"0.38mm", "0.38mm"}, {"0.5mm", "0.5mm"}, {"0.7mm", "0.7mm"}},
              {Black, Blue, Red}, {CG, DL, ZC, BM, BL}},
         }},
        {{"纸品本册", "zpbc"},
         {
             {{"笔记本", "bjb"}, "本", 200, 3000,
              {{"A5 60页", "A560y"}, {"B5 80页", "B580y"}, {"A4 100页", "A4100y"}, {"16K 40页", "16K40y"}, {"32K 80页", "32K80y"}},
              {}, {CG, DL, QX, GY, GB}},
             {{"便利贴", "blt"}, "本", 150, 1000, {{"76x76mm", "76x76mm"}, {"76x127mm", "76x127mm"}, {"38x51mm", "38x51mm"}},
              {Yellow, Pink, Green, Blue}, {DL, QX, CG, GB}},
             {{"复印纸", "fyz"}, "包", 1800, 3500,
              {{"A4 70g 500张", "A470g500z"}, {"A4 80g 500张", "A480g500z"}, {"A3 70g 500张", "A370g500z"}, {"B5 70g 500张", "B570g500z"}},
              {}, {DL, QX, TZ, DLZ}},
             {{"作业本", "zyb"}, "本", 50, 300,
              {{"16K 拼音", "16Kpy"}, {"16K 田字格", "16Ktzg"}, {"32K 作文", "32Kzw"}, {"16K 英语", "16Kyy"}, {"32K 数学", "32Ksx"}},
              {}, {CG, DL, GB}},
             {{"信封", "xf"}, "包", 200, 1000, {{"5号 20只", "5h20z"}, {"7号 20只", "7h20z"}, {"9号 10只", "9h10z"}},
              {}, {DL, QX, GB}},
             {{"账本", "zb"}, "本", 300, 1500, {{"三栏", "sl"}, {"多栏", "dl"}, {"数量金额", "slje"}}, {}, {DL, QX}},
         }},
        {{"办公用品", "bgyp"},
         {
             {{"订书机", "dsj"}, "个", 600, 6000, {{"12号", "12h"}, {"10号", "10h"}, {"省力型", "slx"}},
              {Black, Blue, Red, White}, {DL, QX, CG, YEG}},
             {{"订书钉", "dsd"}, "盒", 100, 600, {{"12号 1000枚", "12h1000m"}, {"10号 1000枚", "10h1000m"}},
              {}, {DL, QX, YEG, CG}},
             {{"回形针", "hxz"}, "盒", 100, 500, {{"29mm 100枚", "29mm100m"}, {"33mm 100枚", "33mm100m"}, {"50mm 50枚", "50mm50m"}},
              {}, {DL, QX, CG}},
             {{"剪刀", "jd"}, "把", 300, 2500, {{"170mm", "170mm"}, {"210mm", "210mm"}, {"儿童", "et"}},
              {Black, Blue, Red}, {DL, QX, CG}},
             {{"胶水", "js"}, "瓶", 100, 500, {{"50ml", "50ml"}, {"125ml", "125ml"}}, {}, {DL, CG, ZC}},
             {{"固体胶", "gtj"}, "支", 150, 600, {{"9g", "9g"}, {"15g", "15g"}, {"21g", "21g"}, {"36g", "36g"}}, {}, {DL, CG, QX}},
             {{"透明胶带", "tmjd"}, "卷", 100, 800, {{"18mm", "18mm"}, {"48mm", "48mm"}, {"60mm", "60mm"}}, {}, {DL, QX, CG}},
             {{"美工刀", "mgd"}, "把", 200, 1500, {{"9mm", "9mm"}, {"18mm", "18mm"}, {"大号", "dh"}, {"小号", "xh"}},
              {Black, Blue, Yellow}, {DL, CG, QX}},
             {{"长尾夹", "cwj"}, "盒", 300, 1500,
              {{"15mm", "15mm"}, {"19mm", "19mm"}, {"25mm", "25mm"}, {"32mm", "32mm"}, {"41mm", "41mm"}, {"51mm", "51mm"}},
              {}, {DL, QX, CG}},
         }},
        {{"文件管理", "wjgl"},
         {
             {{"文件夹", "wjj"}, "个", 200, 1500, {{"A4 单夹", "A4dj"}, {"A4 双夹", "A4sj"}, {"强力夹", "qlj"}},
              {Blue, Black, Red, Grey, Clear}, {DL, QX, CG, GB}},
             {{"档案盒", "dah"}, "个", 300, 1200, {{"35mm", "35mm"}, {"55mm", "55mm"}, {"75mm", "75mm"}},
              {Blue, Black, White}, {DL, QX}},
             {{"资料册", "zlc"}, "本", 500, 3000, {{"20页", "20y"}, {"40页", "40y"}, {"60页", "60y"}, {"80页", "80y"}},
              {Black, Blue, Clear}, {DL, QX, CG}},
             {{"拉链袋", "lld"}, "个", 100, 500, {{"A4", "A4"}, {"A5", "A5"}, {"B5", "B5"}},
              {Clear, Blue, Pink, Green}, {DL, QX, CG, GB}},
             {{"票据夹", "pjj"}, "个", 300, 1500, {{"A4", "A4"}, {"A5", "A5"}}, {}, {DL, QX}},
         }},
        {{"学生文具", "xswj"},
         {
             {{"橡皮", "xp"}, "块", 50, 500, {{"2B", "2B"}, {"4B", "4B"}, {"大号", "dh"}, {"小号", "xh"}},
              {}, {CG, DL, ZH, SDL, HBJ, ML}},
             {{"直尺", "zc"}, "把", 100, 600, {{"15cm", "15cm"}, {"20cm", "20cm"}, {"30cm", "30cm"}}, {Clear}, {DL, CG, QX}},
             {{"卷笔刀", "jbd"}, "个", 200, 4000, {{"手摇", "sy"}, {"电动", "dd"}, {"单孔", "dk"}, {"双孔", "sk"}},
              {Blue, Pink, Green}, {DL, CG, ML}},
             {{"笔袋", "bd"}, "个", 800, 6000, {{"大容量", "drl"}, {"双层", "sc"}, {"帆布", "fb"}},
              {Black, Blue, Pink, Grey}, {CG, DL, GB}},
             {{"修正带", "xzd"}, "个", 200, 1000, {{"5mmx6m", "5mmx6m"}, {"5mmx8m", "5mmx8m"}, {"5mmx12m", "5mmx12m"}},
              {Blue, Pink, White}, {CG, DL, ZC, QX, GY}},
             {{"圆规", "yg"}, "个", 300, 2500, {{"金属", "js"}, {"学生", "xs"}, {"绘图", "ht"}}, {}, {DL, CG, ML}},
         }},
        {{"美术用品", "msyp"},
         {
             {{"水彩笔", "scb"}, "盒", 600, 4000, {{"12色", "12s"}, {"24色", "24s"}, {"36色", "36s"}, {"48色", "48s"}},
              {}, {CG, DL, ML, ZC}},
             {{"油画棒", "yhb"}, "盒", 500, 3000, {{"12色", "12s"}, {"24色", "24s"}, {"36色", "36s"}}, {}, {ML, CG, DL, YH}},
             {{"彩色铅笔", "csqb"}, "盒", 800, 9000,
              {{"12色", "12s"}, {"24色", "24s"}, {"36色", "36s"}, {"48色", "48s"}, {"72色", "72s"}},
              {}, {ML, SDL, HBJ, ZH, DL}},
             {{"素描纸", "smz"}, "包", 500, 3000, {{"4K 20张", "4K20z"}, {"8K 20张", "8K20z"}, {"16K 40张", "16K40z"}},
              {}, {ML, DL, CG}},
             {{"水粉颜料", "sfyl"}, "盒", 1500, 8000, {{"12色", "12s"}, {"24色", "24s"}}, {}, {ML, YH}},
             {{"画笔", "hb"}, "套", 500, 4000, {{"6支装", "6zz"}, {"12支装", "12zz"}}, {}, {ML, CG}},
         }},
        {{"桌面用品", "zmyp"},
         {
             {{"计算器", "jsq"}, "个", 1500, 12000, {{"12位", "12w"}, {"14位", "14w"}, {"语音型", "yyx"}, {"科学型", "kxx"}},
              {Black, White, Grey, Blue}, {DL, QX, CG}},
             {{"笔筒", "bt"}, "个", 500, 4000, {{"圆形", "yx"}, {"方形", "fx"}, {"多格", "dg"}},
              {Black, White, Grey, Pink}, {DL, QX, CG, GB}},
             {{"台历", "tl"}, "本", 800, 3500, {{"大号", "dh"}, {"小号", "xh"}, {"周历", "zl"}}, {}, {GB, DL, QX}},
             {{"桌面收纳盒", "zmsnh"}, "个", 800, 6000, {{"三格", "sg"}, {"四格", "sg"}, {"抽屉式", "ctsx"}},
              {White, Pink, Blue, Grey}, {DL, QX, CG, GB}},
         }},
    };
    return g;
}

const std::vector<Word>& surnames()
{
    static const std::vector<Word> w = {
        {"王", "w"}, {"李", "l"}, {"张", "z"}, {"刘", "l"}, {"陈", "c"}, {"杨", "y"}, {"黄", "h"}, {"赵", "z"},
        {"吴", "w"}, {"周", "z"}, {"徐", "x"}, {"孙", "s"}, {"马", "m"}, {"朱", "z"}, {"胡", "h"}, {"郭", "g"},
        {"何", "h"}, {"林", "l"}, {"高", "g"}, {"罗", "l"}, {"郑", "z"}, {"梁", "l"}, {"谢", "x"}, {"宋", "s"},
        {"唐", "t"}, {"许", "x"}, {"韩", "h"}, {"冯", "f"}, {"邓", "d"}, {"曹", "c"},
    };
    return w;
}

const std::vector<Word>& givenChars()
{
    static const std::vector<Word> w = {
        {"伟", "w"}, {"芳", "f"}, {"娜", "n"}, {"敏", "m"}, {"静", "j"}, {"丽", "l"}, {"强", "q"}, {"磊", "l"},
        {"军", "j"}, {"洋", "y"}, {"勇", "y"}, {"艳", "y"}, {"杰", "j"}, {"娟", "j"}, {"涛", "t"}, {"明", "m"},
        {"超", "c"}, {"秀", "x"}, {"霞", "x"}, {"平", "p"}, {"刚", "g"}, {"桂", "g"}, {"英", "y"}, {"华", "h"},
        {"建", "j"}, {"文", "w"}, {"玲", "l"}, {"红", "h"}, {"志", "z"}, {"国", "g"}, {"海", "h"}, {"鹏", "p"},
        {"宇", "y"}, {"浩", "h"}, {"欣", "x"}, {"怡", "y"}, {"雪", "x"}, {"梅", "m"}, {"晨", "c"}, {"阳", "y"},
    };
    return w;
}

const std::vector<Word>& titles()
{
    static const std::vector<Word> w = {{"老师", "ls"}, {"先生", "xs"}, {"女士", "ns"}, {"经理", "jl"}};
    return w;
}

const std::vector<Word>& places()
{
    static const std::vector<Word> w = {
        {"城东", "cd"},   {"城西", "cx"},   {"城南", "cn"},   {"城北", "cb"},  {"新华", "xh"},  {"人民路", "rml"},
        {"解放路", "jfl"}, {"东风", "df"},   {"阳光", "yg"},   {"育才", "yc"},  {"实验", "sy"},  {"光明", "gm"},
        {"红星", "hx"},   {"建设路", "jsl"}, {"滨江", "bj"},   {"湖滨", "hb"},  {"文化路", "whl"}, {"朝阳", "cy"},
    };
    return w;
}

const std::vector<Word>& ordinals()
{
    static const std::vector<Word> w = {{"第一", "dy"}, {"第二", "de"}, {"第三", "ds"}, {"第四", "ds"}, {"第五", "dw"}};
    return w;
}

// An organisation suffix for customer names; `numbered` lets customerName put an ordinal before
// it.
struct OrgKind {
    Word name;
    bool numbered;  // schools come as 第一…第五
};

const std::vector<OrgKind>& organisations()
{
    static const std::vector<OrgKind> w = {
        {{"小学", "xx"}, true},          {{"中学", "zx"}, true},           {{"幼儿园", "yey"}, true},
        {{"培训中心", "pxzx"}, false},    {{"社区居委会", "sqjwh"}, false}, {{"卫生院", "wsy"}, false},
        {{"图文广告部", "twggb"}, false}, {{"贸易有限公司", "myyxgs"}, false}, {{"科技有限公司", "kjyxgs"}, false},
        {{"会计事务所", "kjsws"}, false}, {{"律师事务所", "lssws"}, false}, {{"物业管理处", "wyglc"}, false},
        {{"印务部", "ywb"}, false},       {{"驾校", "jx"}, false},
    };
    return w;
}

// Uniform choice; `from` must not be empty, because below(0) yields 0 and index 0 would then be
// out of range.
template <typename T>
const T& pick(Rng& rng, const std::vector<T>& from)
{
    return from[rng.below(from.size())];
}

QString u8(const char* s) { return QString::fromUtf8(s); }

// Each call advances `x` by a fixed step and scrambles the new value, so successive calls on one
// seed yield distinct well-mixed words; Rng uses it to fill its state.
quint64 splitmix(quint64& x)
{
    quint64 z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The number is zero-padded to numbering::Digits places, so every number in a series has the same
// width.
QString withNumber(const QString& prefix, int n) { return prefix + QStringLiteral("%1").arg(n, numbering::Digits, 10, QLatin1Char('0')); }

// First free sequence number of a master series, as the program itself would
// hand it out next.
int nextMasterNumber(Database& db, const QString& field, const QString& table, const QString& prefix)
{
    const QString proposed = numbering::propose(db, numbering::master(field, table, prefix));
    return QStringView(proposed).right(numbering::Digits).toInt();
}

// A three-digit head from the table followed by eight zero-padded random digits, eleven digits in
// all; each call consumes two draws.
QString mobile(Rng& rng)
{
    static const int heads[] = {130, 131, 132, 135, 136, 137, 138, 139, 150, 151, 152, 158, 159, 166, 177, 180, 186, 187, 188, 189};
    return QString::number(heads[rng.below(std::size(heads))]) + QStringLiteral("%1").arg(rng.below(100000000), 8, 10, QLatin1Char('0'));
}

QString landline(Rng& rng) { return QStringLiteral("0571-8%1").arg(rng.below(10000000), 7, 10, QLatin1Char('0')); }

// Name and initials of one person; two or three characters.
std::pair<QString, QString> personName(Rng& rng)
{
    const Word& s = pick(rng, surnames());
    QString name = u8(s.text);
    QString py = u8(s.py);
    const int given = rng.chance(0.6) ? 2 : 1;
    for (int i = 0; i < given; ++i) {
        const Word& g = pick(rng, givenChars());
        name += u8(g.text);
        py += u8(g.py);
    }
    return {name, py};
}

// Draws one unit value to choose the shape: below 0.55 a personal name, below 0.75 a surname and a
// title, otherwise a place and an organisation, where a numbered organisation takes an ordinal
// half the time.
std::pair<QString, QString> customerName(Rng& rng)
{
    const double r = rng.unit();
    if (r < 0.55)
        return personName(rng);
    if (r < 0.75) {
        const Word& s = pick(rng, surnames());
        const Word& t = pick(rng, titles());
        return {u8(s.text) + u8(t.text), u8(s.py) + u8(t.py)};
    }
    const Word& p = pick(rng, places());
    const OrgKind& k = pick(rng, organisations());
    QString name = u8(p.text);
    QString py = u8(p.py);
    if (k.numbered && rng.chance(0.5)) {
        const Word& o = pick(rng, ordinals());
        name += u8(o.text);
        py += u8(o.py);
    }
    return {name + u8(k.name.text), py + u8(k.name.py)};
}

// Names are unique when created; a shop tells two 王伟 apart by a number.
std::pair<QString, QString> uniqueName(Rng& rng, QSet<QString>& used, std::pair<QString, QString> (*draw)(Rng&))
{
    std::pair<QString, QString> n;
    for (int attempt = 0; attempt < 8; ++attempt) {
        n = draw(rng);
        if (!used.contains(n.first)) {
            used.insert(n.first);
            return n;
        }
    }
    for (int k = 2;; ++k) {
        const QString candidate = n.first + QString::number(k);
        if (!used.contains(candidate)) {
            used.insert(candidate);
            return {candidate, n.second + QString::number(k)};
        }
    }
}

// Resident identity number with its ISO 7064 check character.
QString identityNumber(Rng& rng, bool male, const QDate& birth)
{
    QString s = QStringLiteral("330106") + birth.toString(QStringLiteral("yyyyMMdd"));
    // The sequence runs 0 to 999 and is odd exactly for men, e.g. a draw of 17 gives 035 for a man
    // and 034 for a woman.
    int seq = int(rng.below(500)) * 2 + (male ? 1 : 0);
    s += QStringLiteral("%1").arg(seq, 3, 10, QLatin1Char('0'));
    static const int weights[] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    int sum = 0;
    for (int i = 0; i < 17; ++i)
        sum += (s[i].unicode() - '0') * weights[i];
    return s + QLatin1Char("10X98765432"[sum % 11]);
}

// Amounts are stored in units of a hundredth of a fen; this rounds to the nearest whole fen with
// halves going up, e.g. 12345 becomes 12300 and 12350 becomes 12400.
qint64 roundUnitsToFen(long double units)
{
    return qint64(std::floor(units / 100 + 0.5L)) * 100;
}

// One prepared statement re-run with positional values: per row only the
// values change hands.
class Inserter {
public:
    Inserter(Database& db, const QString& sql)
        : q_(db.handle())
    {
        if (!q_.prepare(sql))
            throw DbError(q_.lastError().text(), sql);
    }
    Inserter& operator<<(const QVariant& v)
    {
        q_.bindValue(col_++, v);
        return *this;
    }
    void row()
    {
        if (!q_.exec())
            throw DbError(q_.lastError().text(), q_.lastQuery());
        // Resetting the column lets the next row bind from the first placeholder again.
        col_ = 0;
    }

private:
    QSqlQuery q_;
    int col_ = 0;
};

} // namespace

// The four state words are successive splitmix outputs of the seed, so one seed always gives the
// same sequence.
Rng::Rng(quint64 seed)
{
    for (quint64& s : s_)
        s = splitmix(seed);
}

quint64 Rng::next()
{
    // xoshiro256**
    const quint64 result = std::rotl(s_[1] * 5, 7) * 9;
    const quint64 t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = std::rotl(s_[3], 45);
    return result;
}

// Takes the high 64 bits of the 128-bit product of a draw and n, which maps the draw onto 0 to n-1
// with one multiplication; n of 0 yields 0.
quint64 Rng::below(quint64 n)
{
    return quint64((static_cast<unsigned __int128>(next()) * n) >> 64);
}

// Keeps the top 53 bits and scales them by 2^-53, so the result lies in [0, 1) and never reaches
// 1.
double Rng::unit() { return double(next() >> 11) * 0x1.0p-53; }

// The same seed and table name always give the same stream, and a table's values do not shift when
// another table draws more or fewer numbers.
Rng streamFor(quint64 seed, const char* table)
{
    quint64 h = 1469598103934665603ull;  // FNV-1a of the table name
    for (const char* p = table; *p; ++p)
        h = (h ^ quint8(*p)) * 1099511628211ull;
    return Rng(seed ^ h);
}

// Weights the twelve digits 1, 3, 1, 3, … from the left and returns the digit that lifts the sum
// to a multiple of ten, e.g. a sum of 87 gives 3 and a sum of 90 gives 0.
int ean13CheckDigit(const QString& first12)
{
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (first12[i].unicode() - '0') * (i % 2 == 0 ? 1 : 3);
    return (10 - sum % 10) % 10;
}

// Product numbers run on from the first free number, so index 0 is the first number the program
// would have proposed.
QString ProductFacts::number(int index) const { return withNumber(QStringLiteral("CP"), firstNumber + index); }

// Writes each group as a top category with a null parent and each kind under it, numbering them
// consecutively from the first free T number. It returns one category id per kind, in catalogue
// order, which insertProducts indexes in the same order.
std::vector<QString> insertCategories(Database& db, Summary& summary)
{
    std::vector<QString> kindCategory;
    Transaction tx(db);
    Inserter ins(db, QStringLiteral("INSERT INTO sptype (CataID, ParentID, CataName) VALUES (?, ?, ?)"));
    int n = nextMasterNumber(db, QStringLiteral("CataID"), QStringLiteral("sptype"), QStringLiteral("T"));
    for (const Group& g : catalogue()) {
        const QString parent = withNumber(QStringLiteral("T"), n++);
        ins << parent << QVariant() << u8(g.name.text);
        ins.row();
        for (const Kind& k : g.kinds) {
            const QString id = withNumber(QStringLiteral("T"), n++);
            ins << id << parent << u8(k.name.text);
            ins.row();
            kindCategory.push_back(id);
        }
        ++summary.categories;
    }
    summary.categories += int(kindCategory.size());
    tx.commit();
    return kindCategory;
}

// Tops the category count up to o.categories under 专柜 groups: the first takes up to 50
// subcategories and later ones up to 24. For 130 requested after the 52 basic ones, 78 remain: 专柜1
// with 50 (51 rows), 专柜2 with 24 (25), 专柜3 with 1 (2), giving 130. It reads summary.categories, so
// insertCategories must run first.
std::vector<QString> insertExtraCategories(Database& db, const Options& o, Summary& summary)
{
    std::vector<QString> leaves;
    int remaining = o.categories - summary.categories;
    if (remaining <= 0)
        return leaves;
    Transaction tx(db);
    Inserter ins(db, QStringLiteral("INSERT INTO sptype (CataID, ParentID, CataName) VALUES (?, ?, ?)"));
    int n = nextMasterNumber(db, QStringLiteral("CataID"), QStringLiteral("sptype"), QStringLiteral("T"));
    for (int group = 1; remaining > 0; ++group) {
        const QString parent = withNumber(QStringLiteral("T"), n++);
        const QString name = QStringLiteral("专柜%1").arg(group);
        ins << parent << QVariant() << name;
        ins.row();
        --remaining;
        // A group can be cut short when fewer rows remain than its usual size, so the requested
        // total is met exactly.
        const int size = std::min(group == 1 ? 50 : 24, remaining);
        if (size == 0)
            leaves.push_back(parent); // a last group without room for leaves is one itself
        for (int i = 1; i <= size; ++i) {
            const QString id = withNumber(QStringLiteral("T"), n++);
            ins << id << parent << name + QStringLiteral("-%1号柜").arg(i);
            ins.row();
            leaves.push_back(id);
        }
        remaining -= size;
        summary.categories += 1 + size;
    }
    tx.commit();
    return leaves;
}

// Draws o.products products from the catalogue, each with a name, initials, model, rounded shelf
// price, purchase price, cost, barcode, stock and discount. The returned ProductFacts keeps, per
// index, the values later inserts need, so sales and purchases never read spinfo back.
ProductFacts insertProducts(Database& db, const Options& o, const std::vector<QString>& kindCategory, Summary& summary,
                            const std::vector<QString>& extraLeaves)
{
    // Same traversal as insertCategories, so kinds[i] belongs to kindCategory[i].
    std::vector<const Kind*> kinds;
    for (const Group& g : catalogue())
        for (const Kind& k : g.kinds)
            kinds.push_back(&k);

    Rng rng = streamFor(o.seed, "spinfo");
    ProductFacts facts;
    facts.firstNumber = nextMasterNumber(db, QStringLiteral("bianhao"), QStringLiteral("spinfo"), QStringLiteral("CP"));
    facts.price.reserve(o.products);
    facts.cost.reserve(o.products);
    facts.discount.reserve(o.products);
    facts.commission.reserve(o.products);

    // A bijection of the index onto ten digits keeps the codes unique without
    // remembering them, while they still look scattered.
    constexpr quint64 Space = 10000000000ull;
    // A multiplier sharing no factor with 10^10 makes index-to-code a bijection modulo 10^10, so
    // distinct products get distinct ten-digit bodies.
    constexpr quint64 Spread = 3927883417ull;  // odd and not a multiple of 5
    const quint64 offset = rng.below(Space);
    const QString stocked = QStringLiteral("计库存产品");
    const QString unstocked = QStringLiteral("不计库存产品");
    static const int alertLevels[] = {5, 10, 20};

    Transaction tx(db);
    Inserter ins(db, QStringLiteral("INSERT INTO spinfo (bianhao, pbianhao, mingcheng, pinyin, xinghao, guige, miaoshu, "
                                    "jiliangdanwei, jinjia, cankaoshoujia, beizhu, tiaoxingma, kucun, cptype, bottom2, "
                                    "top2, AvgPrice, Discount, PosDiscount) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const QString empty = QLatin1String("");
    // Its own stream, so that the other values of the products stay the same.
    Rng place = streamFor(o.seed, "spinfo.pbianhao");
    // The share of extra leaves among all leaves, e.g. 75 extra leaves beside 45 kind leaves gives
    // 0.625 of products moved to a 专柜 category.
    const double extraShare = double(extraLeaves.size()) / double(extraLeaves.size() + kindCategory.size());
    for (int i = 0; i < o.products; ++i) {
        const int kindIndex = int(rng.below(kinds.size()));
        QString category = kindCategory[kindIndex];
        // The place stream is only read when extra categories exist, and only the category
        // changes, so name, price and the rest of each product match a run without extra
        // categories.
        if (!extraLeaves.empty() && place.unit() < extraShare)
            category = extraLeaves[place.below(extraLeaves.size())];
        const Kind& k = *kinds[kindIndex];
        const Word& brand = brands()[pick(rng, k.brands)];
        const Word& variant = pick(rng, k.variants);
        QString name = u8(brand.text) + QLatin1Char(' ') + u8(k.name.text) + QLatin1Char(' ') + u8(variant.text);
        QString py = u8(brand.py) + u8(k.name.py) + u8(variant.py);
        if (!k.colors.empty()) {
            const Word& c = colours()[pick(rng, k.colors)];
            name += QLatin1Char(' ') + u8(c.text);
            py += u8(c.py);
        }
        // Brand initials in capitals plus a number from the product stream.
        const QString model = u8(brand.py).toUpper() + QStringLiteral("-%1").arg(rng.between(100, 9999));

        // Shelf prices end in round fen: 0.50 steps above 10 yuan, 0.10 above 2.
        qint64 fen = rng.between(k.minFen, k.maxFen);
        // Example: 1234 fen becomes 1250 and 345 fen becomes 350; 200 fen or less is left as
        // drawn.
        if (fen > 1000)
            fen = std::max<qint64>(50, (fen + 25) / 50 * 50);
        else if (fen > 200)
            fen = (fen + 5) / 10 * 10;
        // Converts fen to the stored unit of a hundredth of a fen.
        const qint64 price = fen * 100;
        // Purchase price is 55% to 80% of the shelf price, rounded to whole fen; cost then lies
        // within 5% either side of purchase and is only rounded to a whole unit.
        const qint64 purchase = roundUnitsToFen(price * (0.55L + 0.25L * rng.unit()));
        const qint64 cost = qint64(std::llround(purchase * (0.95 + 0.1 * rng.unit())));

        // Twelve digits: the fixed two-digit prefix and the ten-digit code, with the check digit
        // appended next.
        const QString body = QStringLiteral("69%1").arg((Spread * quint64(i + 1) + offset) % Space, 10, 10, QLatin1Char('0'));
        const QString barcode = body + QString::number(ean13CheckDigit(body));

        // About 2% of products are not stocked and always show zero stock; of the stocked ones
        // about 3% start at zero, the rest at 1 to 300.
        const bool inStock = !rng.chance(0.02);
        const double stock = !inStock || rng.chance(0.03) ? 0.0 : double(rng.between(1, 300));
        // About 5% of products get a 0.05 discount and 5% a 0.1 discount; about 15% get a
        // commission of 0.01 to 0.05.
        const double discount = rng.chance(0.1) ? (rng.chance(0.5) ? 0.05 : 0.1) : 0.0;
        const double commission = rng.chance(0.15) ? double(rng.between(1, 5)) / 100 : 0.0;

        // The order follows the column list of the INSERT; the alert level is drawn only for
        // stocked products, and the cost goes into AvgPrice.
        ins << facts.number(i) << category << name << py << model << u8(variant.text) << empty
            << u8(k.unit) << QVariant::fromValue<qlonglong>(purchase) << QVariant::fromValue<qlonglong>(price) << empty
            << barcode << stock << (inStock ? stocked : unstocked) << (inStock ? alertLevels[rng.below(3)] : 0)
            << 1000000 << QVariant::fromValue<qlonglong>(cost) << discount << commission;
        ins.row();

        // These vectors grow together, so every index up to o.products - 1 is valid in all of
        // them.
        facts.price.push_back(price);
        facts.cost.push_back(cost);
        facts.discount.push_back(discount);
        facts.commission.push_back(commission);
        facts.stocked.push_back(inStock);
    }
    tx.commit();
    summary.products = o.products;
    return facts;
}

// Inserts o.customers customers under consecutive KH numbers and returns those numbers in order
// for insertSales to draw from.
QStringList insertCustomers(Database& db, const Options& o, Summary& summary)
{
    Rng rng = streamFor(o.seed, "khinfo");
    QSet<QString> used;
    {
        QSqlQuery existing = db.query(QStringLiteral("SELECT 客户名称 FROM khinfo"));
        while (existing.next())
            used.insert(existing.value(0).toString());
    }
    QStringList numbers;
    numbers.reserve(o.customers);
    int n = nextMasterNumber(db, QStringLiteral("编号"), QStringLiteral("khinfo"), QStringLiteral("KH"));
    Transaction tx(db);
    Inserter ins(db, QStringLiteral("INSERT INTO khinfo (编号, 客户名称, 客户名称拼音间码, 联系电话, 手机号码, 其他联系方式, 备注) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?)"));
    const QString empty = QLatin1String("");
    for (int i = 0; i < o.customers; ++i) {
        const auto [name, py] = uniqueName(rng, used, &customerName);
        const QString number = withNumber(QStringLiteral("KH"), n++);
        // The landline and mobile are drawn only when their chance succeeds, so which fields are
        // filled changes the values drawn later in the stream.
        ins << number << name << py << (rng.chance(0.3) ? landline(rng) : empty) << (rng.chance(0.8) ? mobile(rng) : empty)
            << empty << empty;
        ins.row();
        numbers << number;
    }
    tx.commit();
    summary.customers = o.customers;
    return numbers;
}

// Inserts o.staff staff under consecutive ZY numbers, each with a unique name, a sex, a birth
// date, an identity number matching both, and a mobile, and returns the numbers for insertSales.
QStringList insertStaff(Database& db, const Options& o, Summary& summary)
{
    Rng rng = streamFor(o.seed, "zyinfo");
    QSet<QString> used;
    {
        QSqlQuery existing = db.query(QStringLiteral("SELECT 姓名 FROM zyinfo"));
        while (existing.next())
            used.insert(existing.value(0).toString());
    }
    QStringList numbers;
    int n = nextMasterNumber(db, QStringLiteral("编号"), QStringLiteral("zyinfo"), QStringLiteral("ZY"));
    Transaction tx(db);
    Inserter ins(db, QStringLiteral("INSERT INTO zyinfo (编号, 姓名, 姓名拼音间码, 性别, 身份证号码, 联系电话, 手机号码, "
                                    "其他联系方式, 备注) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const QString empty = QLatin1String("");
    for (int i = 0; i < o.staff; ++i) {
        const auto [name, py] = uniqueName(rng, used, &personName);
        const bool male = rng.chance(0.5);
        // Birth dates fall in the 27 * 365 days from the start of 1975.
        const QDate birth = QDate(1975, 1, 1).addDays(qint64(rng.below(27 * 365)));
        const QString number = withNumber(QStringLiteral("ZY"), n++);
        ins << number << name << py << (male ? QStringLiteral("男") : QStringLiteral("女"))
            << identityNumber(rng, male, birth) << empty << mobile(rng) << empty << empty;
        ins.row();
        numbers << number;
    }
    tx.commit();
    summary.staff = o.staff;
    return numbers;
}

// Writes o.salesLines sale lines grouped into documents spread evenly over o.salesDays days ending
// on o.lastDay. When `sold` is given, each stocked line is appended with its day index and
// quantity, in nondecreasing day order, which insertPurchases relies on.
void insertSales(Database& db, const Options& o, const ProductFacts& products, const People& people, Summary& summary,
                 std::vector<SoldLine>* sold)
{
    if (o.salesLines <= 0 || products.price.empty())
        return;
    Rng rng = streamFor(o.seed, "xf");
    const int productCount = int(products.price.size());

    // Documents first, so that their days can be spread evenly in order.
    std::vector<quint8> linesOf;
    // Document sizes: 40% one line, 25% two, 15% three, 10% four, 10% five to eight; the last one
    // is cut to the lines left, so the sizes add up to o.salesLines exactly.
    for (qint64 left = o.salesLines; left > 0;) {
        const double r = rng.unit();
        qint64 n = r < 0.40 ? 1 : r < 0.65 ? 2 : r < 0.80 ? 3 : r < 0.90 ? 4 : rng.between(5, 8);
        n = std::min(n, left);
        linesOf.push_back(quint8(n));
        left -= n;
    }
    const qint64 documents = qint64(linesOf.size());
    const int days = std::max(1, o.salesDays);
    const QDate firstDay = o.lastDay.addDays(-(days - 1));

    // A few products sell far more often than the rest, and which ones is
    // not tied to their numbers.
    std::vector<int> byPopularity(productCount);
    // A Fisher–Yates shuffle over the product indexes; popularity then follows position in this
    // order, not the product number.
    for (int i = 0; i < productCount; ++i)
        byPopularity[i] = i;
    for (int i = productCount - 1; i > 0; --i)
        std::swap(byPopularity[i], byPopularity[rng.below(quint64(i) + 1)]);

    const QString posNote = QStringLiteral("pos结算");
    const QString settledNote = QStringLiteral("全款结算::");
    const QString returnNote = QStringLiteral("客户退货");

    struct Line {
        int product;
        qint64 price;
        double quantity;
        qint64 amount;
    };
    std::vector<Line> lines;

    Transaction tx(db);
    Inserter ins(db, QStringLiteral("INSERT INTO xf (luishuihao, riqi, kehubianhao, zhiyuanbianhao, chanpinbianhao, "
                                    "xiaoshoudanjia, xiaoshoushuliang, xiaojijine, bdss, beizhu, AvgPrice, posDiscount) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    int currentDay = -1;
    QString dayText;
    QString salePrefix;
    QString returnPrefix;
    int saleSeq = 0;
    int returnSeq = 0;
    for (qint64 d = 0; d < documents; ++d) {
        // Integer division spreads documents in order and never moves a day backwards, e.g. 10
        // documents over 4 days fall on days 0,0,0,1,1,2,2,2,3,3.
        const int day = int(d * days / documents);
        // On a new day the document prefixes take that day's date and both sequences restart at 1,
        // so numbers are unique within each day.
        if (day != currentDay) {
            currentDay = day;
            const QDate date = firstDay.addDays(day);
            dayText = date.toString(Qt::ISODate);
            const QString yymmdd = date.toString(QStringLiteral("yyMMdd"));
            salePrefix = QStringLiteral("SF") + yymmdd;
            returnPrefix = QStringLiteral("KHTH") + yymmdd;
            saleSeq = 0;
            returnSeq = 0;
        }
        // Below 0.01 a customer return, when there are customers; below 0.56 a POS sale; otherwise
        // a settled sale. Without customers the return range falls to POS.
        const double kind = rng.unit();
        const bool isReturn = kind < 0.01 && !people.customers.isEmpty();
        const bool isPos = !isReturn && kind < 0.56;
        const QString number = isReturn ? withNumber(returnPrefix, ++returnSeq) : withNumber(salePrefix, ++saleSeq);
        // POS sales always go to the walk-in customer; settled sales and returns go to it one time
        // in five, or always when there are no customers.
        const QString& customer = isPos || people.customers.isEmpty() || rng.chance(0.2)
                                      ? people.walkInCustomer
                                      : people.customers[qsizetype(rng.below(people.customers.size()))];
        const QString handler =
            people.staff.isEmpty() ? QString(QLatin1String("")) : people.staff[qsizetype(rng.below(people.staff.size()))];
        const QString& note = isReturn ? returnNote : isPos ? posNote : settledNote;

        lines.clear();
        qint64 total = 0;
        for (int l = 0; l < linesOf[d]; ++l) {
            const double u = rng.unit();
            // Squaring u favours the front of byPopularity, e.g. with 1000 products the first 100
            // positions get about 32% of lines (u below the square root of 0.1). Since u is below
            // 1 the index stays below productCount.
            const int p = byPopularity[int(u * u * productCount)];
            qint64 price = products.price[p];
            double quantity = 1;
            // POS lines sell at the shelf price less the product's discount, rounded to fen,
            // usually one piece: 70% one, 25% two or three, 5% four to ten.
            if (isPos) {
                price = roundUnitsToFen(price * (1.0L - products.discount[p]));
                const double r = rng.unit();
                quantity = r < 0.7 ? 1 : r < 0.95 ? double(rng.between(2, 3)) : double(rng.between(4, 10));
            } else {
                if (rng.chance(0.15))
                    price = roundUnitsToFen(price * (rng.chance(0.5) ? 0.9L : 0.95L));
                const double r = rng.unit();
                quantity = r < 0.7 ? double(rng.between(1, 5)) : r < 0.9 ? double(rng.between(6, 20)) : double(rng.between(20, 100));
                if (isReturn)
                    quantity = -double(rng.between(1, 3));
            }
            const qint64 amount = Money::fromUnits(price).times(quantity).units();
            lines.push_back({p, price, quantity, amount});
            total += amount;
        }
        // Rows are written only after the loop above, because every line of a document stores the
        // document total.
        for (const Line& line : lines) {
            ins << number << dayText << customer << handler << products.number(line.product)
                << QVariant::fromValue<qlonglong>(line.price) << line.quantity << QVariant::fromValue<qlonglong>(line.amount)
                << QVariant::fromValue<qlonglong>(total) << note << QVariant::fromValue<qlonglong>(products.cost[line.product])
                << (isPos ? products.commission[line.product] : 0.0);
            ins.row();
            // Return lines carry negative quantities, so subtracting them later in insertPurchases
            // puts stock back.
            if (sold && products.stocked[line.product])
                sold->push_back({currentDay, line.product, line.quantity});
        }
    }
    tx.commit();
    summary.salesLines = o.salesLines;
    summary.salesDocuments = documents;
    summary.firstDay = firstDay;
    summary.lastDay = o.lastDay;
}

// Writes o.purchaseLines purchase and return lines over the same days as the sales, replaying the
// sales in `sold` day by day to track stock and moving-average cost, then rewrites kucun and
// AvgPrice for every stocked product. It does nothing when no product is stocked.
void insertPurchases(Database& db, const Options& o, const ProductFacts& products, const std::vector<SoldLine>& sold,
                     Summary& summary)
{
    std::vector<int> stockProducts;
    for (int i = 0; i < int(products.stocked.size()); ++i)
        if (products.stocked[i])
            stockProducts.push_back(i);
    if (o.purchaseLines <= 0 || stockProducts.empty())
        return;
    Rng rng = streamFor(o.seed, "inout");

    // Documents first, so that their days can be spread evenly in order;
    // 0 lines stands for a return (always one line).
    std::vector<quint8> linesOf;
    // About 3% of draws make a one-line return; purchase documents hold 2 to 8 lines half the
    // time, 9 to 20 for 40%, 21 to 40 for 10%, cut to the lines left.
    for (qint64 left = o.purchaseLines; left > 0;) {
        if (rng.chance(0.03)) {
            linesOf.push_back(0);
            --left;
            continue;
        }
        const double r = rng.unit();
        qint64 n = r < 0.5 ? rng.between(2, 8) : r < 0.9 ? rng.between(9, 20) : rng.between(21, 40);
        n = std::min(n, left);
        linesOf.push_back(quint8(n));
        left -= n;
    }
    const qint64 documents = qint64(linesOf.size());
    // The same day count and first day as insertSales, so purchases and sales share one calendar.
    const int days = std::max(1, o.salesDays);
    const QDate firstDay = o.lastDay.addDays(-(days - 1));

    const int productCount = int(products.price.size());
    // Simulated stock and running cost per product; every product starts at zero stock, not at the
    // stock written by insertProducts.
    std::vector<double> stock(productCount, 0.0);
    std::vector<Money> cost(productCount);
    std::vector<bool> bought(productCount, false);
    size_t nextSale = 0;
    // Walks `sold` forward only, so it needs sold sorted by day and nondecreasing calls.
    auto sellUntil = [&](int day) {  // the sales of the days before this one
        for (; nextSale < sold.size() && sold[nextSale].day < day; ++nextSale)
            stock[sold[nextSale].product] -= sold[nextSale].quantity;
    };
    // Half the time a product from a random sold line, which favours products that sell often;
    // otherwise any stocked product. `sold` only holds stocked products, so both paths give one.
    auto pickProduct = [&]() {
        if (!sold.empty() && rng.chance(0.5))
            return sold[size_t(rng.below(sold.size()))].product;
        return stockProducts[size_t(rng.below(stockProducts.size()))];
    };

    const QString purchaseKind = QStringLiteral("进货");
    const QString returnKind = QStringLiteral("退货");
    Transaction tx(db);
    Inserter ins(db, QStringLiteral("INSERT INTO inout (liushuihao, cpbh, riqi, shuliang, jtjg, leibei, OverDueDate) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?)"));
    int currentDay = -1;
    QDate date;
    QString dayText;
    QString purchasePrefix;
    QString returnPrefix;
    int purchaseSeq = 0;
    int returnSeq = 0;
    qint64 returns = 0;
    std::vector<int> inDocument;
    for (qint64 d = 0; d < documents; ++d) {
        const int day = int(d * days / documents);
        if (day != currentDay) {
            currentDay = day;
            // Applied before the day's documents, so purchases on a day see the sales of earlier
            // days only.
            sellUntil(day);
            date = firstDay.addDays(day);
            dayText = date.toString(Qt::ISODate);
            const QString yymmdd = date.toString(QStringLiteral("yyMMdd"));
            purchasePrefix = QStringLiteral("GSJH") + yymmdd;
            returnPrefix = QStringLiteral("GSTH") + yymmdd;
            purchaseSeq = 0;
            returnSeq = 0;
        }
        if (linesOf[d] == 0) {
            // Sent back from what is on the shelf, at about its cost.
            const int p = pickProduct();
            qint64 quantity = rng.between(1, 10);
            // The drawn quantity is capped by whole stock on hand; with less than one piece it
            // stays as drawn and simulated stock can go negative.
            if (stock[p] >= 1)
                quantity = std::min<qint64>(quantity, qint64(stock[p]));
            // Priced at 90% to 100% of the running average cost, or of the product's cost before
            // any purchase, and never below one fen.
            const qint64 price = std::max<qint64>(
                100, roundUnitsToFen((cost[p].isZero() ? products.cost[p] : cost[p].units()) * (0.9L + 0.1L * rng.unit())));
            ins << withNumber(returnPrefix, ++returnSeq) << products.number(p) << dayText << quantity
                << QVariant::fromValue<qlonglong>(price) << returnKind << QVariant();
            ins.row();
            stock[p] -= double(quantity);
            ++returns;
            continue;
        }
        const QString number = withNumber(purchasePrefix, ++purchaseSeq);
        inDocument.clear();
        for (int l = 0; l < linesOf[d]; ++l) {
            int p = pickProduct();
            // Up to four redraws keep a product from repeating within one document; after that a
            // repeat is kept.
            for (int tries = 0; tries < 4 && std::find(inDocument.begin(), inDocument.end(), p) != inDocument.end(); ++tries)
                p = pickProduct();
            inDocument.push_back(p);
            const double r = rng.unit();
            // 60% of lines take 5 to 50 pieces, 35% take 51 to 200, 5% take 201 to 1000.
            const int quantity = r < 0.6 ? int(rng.between(5, 50)) : r < 0.95 ? int(rng.between(51, 200)) : int(rng.between(201, 1000));
            // Purchase price is 90% to 110% of the product's cost, rounded to fen and at least one
            // fen.
            const Money price = Money::fromUnits(
                std::max<qint64>(100, roundUnitsToFen(products.cost[p] * (0.9L + 0.2L * rng.unit()))));
            // About 8% of lines carry an expiry date 60 to 1095 days after the purchase day.
            const QVariant expiry = rng.chance(0.08) ? QVariant(date.addDays(rng.between(60, 1095)).toString(Qt::ISODate)) : QVariant();
            ins << number << products.number(p) << dayText << quantity << price.toVariant() << purchaseKind << expiry;
            ins.row();
            // As the purchase document saves: the cost before the stock change.
            cost[p] = products::movingAverage(cost[p], stock[p], quantity, price);
            stock[p] += quantity;
            bought[p] = true;
        }
    }
    // Day indexes end at days - 1, so this applies every remaining sale.
    sellUntil(days);

    // Runs inside the same transaction as the inserts; a product never bought keeps its original
    // cost as AvgPrice.
    Inserter update(db, QStringLiteral("UPDATE spinfo SET kucun = ?, AvgPrice = ? WHERE bianhao = ?"));
    for (int p : stockProducts) {
        update << stock[p] << (bought[p] ? cost[p].toVariant() : QVariant::fromValue<qlonglong>(products.cost[p]))
               << products.number(p);
        update.row();
    }
    tx.commit();
    summary.purchaseLines = o.purchaseLines;
    // Return documents are counted apart from purchase documents.
    summary.purchaseDocuments = documents - returns;
    summary.returnDocuments = returns;
}

// Works on a copy of the options so a missing end date can default to today. Failures come back as
// a Result message, including any DbError thrown while inserting.
Result<Summary> generateShop(const QString& dataDir, const Options& given)
{
    Options o = given;
    if (!o.lastDay.isValid())
        o.lastDay = QDate::currentDate();
    const int limit = numbering::MaxSequence;
    // Counts must fit the numbered series: products, staff and categories up to
    // numbering::MaxSequence, customers below it, line counts non-negative.
    if (o.products < 0 || o.products > limit || o.customers < 0 || o.customers >= limit || o.staff < 0 ||
        o.staff > limit || o.salesLines < 0 || o.purchaseLines < 0 || o.categories < 0 || o.categories > limit)
        return Result<Summary>::failure(QStringLiteral("数量超出范围：编号只有六位"));
    if (o.salesDays < 1)
        return Result<Summary>::failure(QStringLiteral("销售天数至少为 1"));
    // Even spreading puts at most this many documents on one day; keep
    // every day's numbers inside its six digits.
    if (o.salesLines / o.salesDays + 1 > limit)
        return Result<Summary>::failure(QStringLiteral("每天的销售单据太多，请增加天数"));
    if (o.purchaseLines / o.salesDays + 1 > limit)
        return Result<Summary>::failure(QStringLiteral("每天的进货单据太多，请增加天数"));

    const ConnectionSettings settings = ConnectionSettings::forDataDir(dataDir);
    // Only an existing SQLite file is refused here; for other engines the product check below
    // stops a second run.
    if (settings.engine == ConnectionSettings::Engine::Sqlite && QFileInfo::exists(settings.sqliteFile))
        return Result<Summary>::failure(QStringLiteral("数据库“%1”已经存在；请指定一个新的数据文件夹").arg(settings.sqliteFile));

    Database db(settings);
    if (const Outcome opened = db.open(); !opened)
        return Result<Summary>::failure(opened.message());
    DataModule dm(db);
    if (const Outcome prepared = firststart::prepareDatabase(dm); !prepared)
        return Result<Summary>::failure(prepared.message());
    try {
        // First-start records come before the product check so the database has the same records
        // as a program start.
        firststart::ensureRecords(dm);
        if (db.exists(QStringLiteral("SELECT 1 FROM spinfo")))
            return Result<Summary>::failure(QStringLiteral("数据库“%1”中已经有产品").arg(settings.describe()));

        Summary s;
        QElapsedTimer clock;
        // Each lap records the time since the previous lap and restarts the clock, so one entry
        // covers only its own step; the sptype entry covers both category steps.
        auto lap = [&](const char* table) {
            s.seconds.emplace_back(QString::fromLatin1(table), clock.nsecsElapsed() / 1e9);
            clock.restart();
        };
        // Rows land at random places of the product and customer indexes; a
        // larger page cache for this connection keeps those pages in memory.
        // The file comes out the same either way.
        if (db.engine() == ConnectionSettings::Engine::Sqlite)
            db.query(QStringLiteral("PRAGMA cache_size=-262144"));
        clock.start();
        // The order matters: extra categories read the count left by the basic ones, products need
        // the category ids, and sales need products, customers and staff.
        const std::vector<QString> kindCategory = insertCategories(db, s);
        const std::vector<QString> extraLeaves = insertExtraCategories(db, o, s);
        lap("sptype");
        const ProductFacts products = insertProducts(db, o, kindCategory, s, extraLeaves);
        lap("spinfo");
        People people;
        // The walk-in customer comes from the first-start login record, not from insertCustomers.
        people.walkInCustomer = dm.login().DefaultCustomerNo;
        people.customers = insertCustomers(db, o, s);
        lap("khinfo");
        people.staff = insertStaff(db, o, s);
        lap("zyinfo");
        std::vector<SoldLine> sold;
        // Sold lines are collected only when purchases will replay them.
        insertSales(db, o, products, people, s, o.purchaseLines > 0 ? &sold : nullptr);
        lap("xf");
        if (o.purchaseLines > 0) {
            insertPurchases(db, o, products, sold, s);
            lap("inout");
        }
        // Set here as well so the summary has its date range even when no sales were written.
        s.lastDay = o.lastDay;
        s.firstDay = o.lastDay.addDays(-(o.salesDays - 1));
        return s;
    } catch (const DbError& e) {
        return Result<Summary>::failure(e.message());
    }
}

} // namespace shopgen
