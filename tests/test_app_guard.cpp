// Errors that escape a window's handler end up in a message, not in a crash.
#include "app/shop_application.h"
#include "data/db_error.h"
#include "support/recording_messages.h"

#include <QPushButton>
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
