#pragma once

#include <QDialog>

class AppContext;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// "密码验证": who works now. At the start it can only end with a login or by
// leaving the program; at a shift change "返回" keeps the previous user.
class LoginWindow : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Start, ShiftChange };
    enum class Ending { LoggedIn, Back, Quit };

    LoginWindow(AppContext& ctx, Mode mode, QWidget* parent = nullptr);
    Ending ending() const { return ending_; }

    static constexpr int MaxAttempts = 3;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void confirm();
    void finishWith(Ending ending);

    AppContext& ctx_;
    QComboBox* name_;
    QLineEdit* password_;
    QCheckBox* admin_;
    QPushButton* quit_;
    QPushButton* back_;
    int attempts_ = 0;
    Ending ending_ = Ending::Quit;
    bool closing_ = false;
};
