// Boxes and Qt's own dialogs read Chinese on a machine whose locale is not
// Chinese: the facade's buttons, Qt's translated standard buttons and the
// title of a small box that is not cut off.
#include "kit/messages.h"
#include "kit/translations.h"
#include "support/dialogs.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QtTest>

namespace {

// Only visible buttons are collected, and the list is sorted so the comparison does not depend on
// button order.
QStringList buttonTexts(QWidget* box)
{
    QStringList texts;
    for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
        if (b->isVisible())
            texts << b->text();
    texts.sort();
    return texts;
}

} // namespace

class ChineseTextsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void boxButtons_data();
    void boxButtons();
    void qtDialogsSpeakChinese();
};

void ChineseTextsTest::initTestCase()
{
    // The test runs under LANG=C (see its registration); the boxes must not
    // follow it.
    QVERIFY(!QLocale::system().name().startsWith(QStringLiteral("zh")));
    // Without the Chinese catalogue installed, every check in this test would fail, so the whole
    // test stops here.
    QVERIFY2(kit::installChineseTranslations(*qApp), "qt6-translations-l10n is missing; scripts/setup.sh installs it");
}

void ChineseTextsTest::boxButtons_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("press");
    QTest::addColumn<bool>("answer");
    // The expected lists are written already sorted, so they can match buttonTexts directly.
    const QStringList okCancel{QStringLiteral("取消"), QStringLiteral("确定")};
    const QStringList yesNo{QStringLiteral("否"), QStringLiteral("是")};
    QTest::newRow("question ok") << int(msg::Kind::Question) << okCancel << QStringLiteral("确定") << true;
    QTest::newRow("question cancel") << int(msg::Kind::Question) << okCancel << QStringLiteral("取消") << false;
    QTest::newRow("yes") << int(msg::Kind::YesNo) << yesNo << QStringLiteral("是") << true;
    QTest::newRow("no") << int(msg::Kind::YesNo) << yesNo << QStringLiteral("否") << false;
    QTest::newRow("information") << int(msg::Kind::Information) << QStringList{QStringLiteral("确定")}
                                 << QStringLiteral("确定") << true;
    QTest::newRow("error") << int(msg::Kind::Error) << QStringList{QStringLiteral("确定")} << QStringLiteral("确定")
                           << true;
}

void ChineseTextsTest::boxButtons()
{
    QFETCH(int, kind);
    QFETCH(QStringList, buttons);
    QFETCH(QString, press);
    QFETCH(bool, answer);
    // A long title over a one-word text: the box widens to show it.
    const QString title = QStringLiteral("询问：是否要删除这张单据以及它的全部明细？");
    QStringList seen;
    int boxWidth = 0;
    int titleWidth = 0;
    bool pressed = false;
    // The script handles the next box that opens: it records the box's buttons, width and title
    // width, then presses the named button so the blocking call returns.
    DialogScript script({[&](QWidget* box) {
        seen = buttonTexts(box);
        boxWidth = box->width();
        // The title width is measured with the box's own font, which is the font the title is
        // compared against.
        titleWidth = QFontMetrics(box->font()).horizontalAdvance(box->windowTitle());
        pressed = clickButton(box, press);
    }});
    bool got = false;
    switch (msg::Kind(kind)) {
    case msg::Kind::Question: got = msg::question(nullptr, QStringLiteral("好"), title); break;
    case msg::Kind::YesNo: got = msg::yesNo(nullptr, QStringLiteral("好"), title); break;
    case msg::Kind::Information: msg::information(nullptr, QStringLiteral("好"), title); got = true; break;
    // Warning shares the error branch; no data row uses it.
    case msg::Kind::Warning:
    case msg::Kind::Error: msg::error(nullptr, QStringLiteral("好")); got = true; break;
    }
    // Zero pending steps shows that the box actually opened and the handler ran.
    QCOMPARE(script.pending(), 0);
    QVERIFY(pressed);
    QCOMPARE(seen, buttons);
    QCOMPARE(got, answer);
    // The box must be wider than its title, or the title would be cut off.
    QVERIFY2(boxWidth > titleWidth, qPrintable(QStringLiteral("%1 <= %2").arg(boxWidth).arg(titleWidth)));
}

// Qt's own texts come from its Chinese catalogue.
void ChineseTextsTest::qtDialogsSpeakChinese()
{
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(buttons.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    // Titles of Qt's print dialogs, as a person sees them.
    auto chinese = [](const QString& text) {
        // Any character in U+4E00..U+9FFF, the CJK Unified Ideographs block, counts as Chinese.
        for (QChar c : text)
            if (c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff)
                return true;
        return false;
    };
    QPrinter printer;
    QPrintPreviewDialog preview(&printer);
    QVERIFY2(chinese(preview.windowTitle()), qPrintable(preview.windowTitle()));
    QPageSetupDialog setup(&printer);
    QVERIFY2(chinese(setup.windowTitle()), qPrintable(setup.windowTitle()));
}

QTEST_MAIN(ChineseTextsTest)
#include "test_chinese_texts.moc"
