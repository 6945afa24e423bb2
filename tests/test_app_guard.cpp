// Errors that escape a window's handler end up in a message, not in a crash;
// dialogs open wide enough for their titles.
#include "app/shop_application.h"
#include "data/db_error.h"
#include "support/recording_messages.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QTest>
#include <stdexcept>

class TestAppGuard : public QObject {
    Q_OBJECT

private slots:
    void clickThatThrowsIsReportedAndTheProgramGoesOn_data()
    {
        QTest::addColumn<bool>("dbError");
        QTest::addColumn<QString>("expected");
        QTest::newRow("database") << true << ShopApplication::messageFor(QStringLiteral("server closed the connection"));
        QTest::newRow("other") << false << ShopApplication::messageFor(QStringLiteral("bad thing"));
    }

    void clickThatThrowsIsReportedAndTheProgramGoesOn()
    {
        QFETCH(bool, dbError);
        QFETCH(QString, expected);
        RecordingMessages messages;
        QPushButton button(QStringLiteral("保存"));
        int clicks = 0;
        QObject::connect(&button, &QPushButton::clicked, [&] {
            ++clicks;
            if (clicks == 1) {
                if (dbError)
                    throw DbError(QStringLiteral("server closed the connection"), QStringLiteral("UPDATE spinfo SET x = ?"));
                throw std::runtime_error("bad thing");
            }
        });
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));

        QTest::mouseClick(&button, Qt::LeftButton);
        QTRY_COMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown[0].kind, msg::Kind::Error);
        QCOMPARE(messages.shown[0].text, expected);

        // The window still works afterwards.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 2);
        QTest::qWait(20);
        QCOMPARE(messages.shown.size(), 1);
    }

    // A handler that fails on every repaint must not stack up boxes: the
    // failures before the box comes up make one box.
    void failuresBeforeTheBoxShowsMakeOneBox()
    {
        RecordingMessages messages;
        Throwing target;
        for (int i = 0; i < 5; ++i) {
            QEvent e(QEvent::User);
            QCOMPARE(QCoreApplication::sendEvent(&target, &e), false);
        }
        QCOMPARE(target.fired, 5);
        QTRY_COMPARE(messages.shown.size(), 1);
        QTest::qWait(20);
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown[0].text, ShopApplication::messageFor(QStringLiteral("database is locked")));

        // Once it is closed, the next failure is shown again.
        QEvent e(QEvent::User);
        QCoreApplication::sendEvent(&target, &e);
        QTRY_COMPARE(messages.shown.size(), 2);
    }

    // A small dialog under a long title would have the title cut by the
    // window manager; a wide one is left as it is.
    void dialogsOpenAsWideAsTheirTitles_data()
    {
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<int>("startWidth");
        QTest::newRow("resizable") << false << 200;
        QTest::newRow("fixed size") << true << 200;
        QTest::newRow("already wide") << false << 1200;
    }

    void dialogsOpenAsWideAsTheirTitles()
    {
        QFETCH(bool, fixed);
        QFETCH(int, startWidth);
        QApplication::setApplicationDisplayName(QStringLiteral("澄砚文具销售管理系统 v6.11"));
        QDialog d;
        d.setWindowTitle(QStringLiteral("新增客户分类"));
        auto* layout = new QVBoxLayout(&d);
        layout->addWidget(new QLabel(QStringLiteral("在：全部产品")));
        if (fixed)
            d.setFixedSize(startWidth, 120);
        else
            d.resize(startWidth, 120);
        const int wanted = msg::titleBarWidth(d.windowTitle());
        QVERIFY(wanted > 200);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(d.width(), std::max(startWidth, wanted));
        QCOMPARE(d.height(), 120);
    }

private:
    struct Throwing : QObject {
        int fired = 0;
        bool event(QEvent* e) override
        {
            if (e->type() != QEvent::User)
                return QObject::event(e);
            ++fired;
            throw DbError(QStringLiteral("database is locked"));
        }
    };
};

int main(int argc, char** argv)
{
    ShopApplication app(argc, argv);
    TestAppGuard t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_app_guard.moc"
