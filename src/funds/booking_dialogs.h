#pragma once

#include "workbench/open_documents.h"
#include "funds/funds.h"

#include <QDialog>

struct AppContext;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The booking dialog "公司收入" / "公司支出" (gongshi_in_frm) and the transfer
// "公司帐号之间划转" (huazhuan_frm). Both are documents: while one is open
// the staff list hands its chosen member to it. The numbers shown are
// proposals; the saved one is drawn when the booking is written.
namespace funds {

inline const QString IncomeCaption = QStringLiteral("公司收入");
inline const QString ExpenseCaption = QStringLiteral("公司支出");
inline const QString SavedMessage = QStringLiteral("保存成功！");
inline const QString SummaryHint = QStringLiteral("提示：[摘要]栏请不要超过100字。");

// The amount field of both dialogs: a validator keeps what is typed or
// pasted to digits and one point; Enter or leaving it fills the capitals.
class AmountFields : public QObject {
    Q_OBJECT
public:
    AmountFields(QLineEdit* amount, QLineEdit* words, QObject* parent);
    void fillWords();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* amount_;
    QLineEdit* words_;
};

class BookingDialog : public QDialog, public documents::OpenDocument {
    Q_OBJECT
public:
    BookingDialog(AppContext& ctx, Direction direction, QWidget* parent = nullptr);
    ~BookingDialog() override;

    documents::Kind documentKind() const override { return documents::Kind::IncomeExpense; }
    Outcome takeStaff(const documents::StaffChoice& staff) override;

    Direction direction() const { return direction_; }
    // The "查找" buttons.
    void findAccount();
    void findItem();
    void findStaff();
    void setAccount(const QString& number, const QString& name);
    void setItem(const QString& number, const QString& name);
    // "确定": true when the booking was saved and the dialog closed.
    bool confirm();
    QString savedNumber() const { return saved_; }

signals:
    void saved(const QString& number);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppContext& ctx_;
    Direction direction_;
    QString accountNo_, itemNo_, staffNo_, saved_;
    QLineEdit* account_;
    QDateEdit* date_;
    QLineEdit* number_;
    QLineEdit* company_;
    QLineEdit* item_;
    QLineEdit* amount_;
    QLineEdit* words_;
    QPlainTextEdit* summary_;
    QLineEdit* staff_;
    documents::Registration registration_;
};

class TransferDialog : public QDialog, public documents::OpenDocument {
    Q_OBJECT
public:
    explicit TransferDialog(AppContext& ctx, QWidget* parent = nullptr);
    ~TransferDialog() override;

    documents::Kind documentKind() const override { return documents::Kind::AccountTransfer; }
    Outcome takeStaff(const documents::StaffChoice& staff) override;

    enum class Side { Paying, Receiving };
    void findAccount(Side side);
    void findStaff();
    void setAccount(Side side, const QString& number, const QString& name);
    bool confirm();
    QString savedNumber() const { return saved_; }

signals:
    void saved(const QString& number);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppContext& ctx_;
    QString fromNo_, toNo_, staffNo_, saved_;
    QDateEdit* date_;
    QLineEdit* number_;
    QLineEdit* company_;
    QLineEdit* from_;
    QLineEdit* to_;
    QLineEdit* amount_;
    QLineEdit* words_;
    QPlainTextEdit* summary_;
    QLineEdit* staff_;
    documents::Registration registration_;
};

// The commands "公司收入" and "公司支出"; onSaved runs after a save.
void openBooking(AppContext& ctx, QWidget* parent, Direction direction, std::function<void()> onSaved = {});
void openTransfer(AppContext& ctx, QWidget* parent, std::function<void()> onSaved = {});

} // namespace funds
