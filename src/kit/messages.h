#pragma once

#include <QString>

class QWidget;

// Every message box and question of the windows goes through here, so that
// tests can answer questions and read what was shown without a modal loop.
namespace msg {

inline const QString ErrorTitle = QStringLiteral("※※错误 :-)");
inline const QString ButtonOk = QStringLiteral("确定");
inline const QString ButtonCancel = QStringLiteral("取消");
inline const QString ButtonYes = QStringLiteral("是");
inline const QString ButtonNo = QStringLiteral("否");

enum class Kind { Information, Warning, Error, Question, YesNo };

class Sink {
public:
    virtual ~Sink() = default;
    // Returns the answer of a question; ignored for the other kinds.
    virtual bool show(Kind kind, QWidget* parent, const QString& title, const QString& text) = 0;
};

// Replaces the real boxes (nullptr puts them back).
void install(Sink* sink);

void information(QWidget* parent, const QString& text, const QString& title = {});
void warning(QWidget* parent, const QString& text, const QString& title = {});
// Titled "※※错误 :-)".
void error(QWidget* parent, const QString& text);
// OK/Cancel: true for OK.
bool question(QWidget* parent, const QString& text, const QString& title);
// Yes/No: true for Yes.
bool yesNo(QWidget* parent, const QString& text, const QString& title);

// The width a window needs for its title bar to show "title — program" whole.
int titleBarWidth(const QString& title);

} // namespace msg
