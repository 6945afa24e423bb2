#pragma once

#include <QMainWindow>

class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

// "便签": a free-text notepad saved to txt/note.txt whenever it closes.
class NotesWindow : public QMainWindow {
    Q_OBJECT
public:
    NotesWindow(const QString& dataDir, QWidget* parent = nullptr);

    // False when the note could not be read; the window is then not shown.
    bool loaded() const { return loaded_; }
    QPlainTextEdit* editor() const { return text_; }

    // Looks for what after the current selection; selects the hit or says
    // "找不到“…”".
    bool findNext(const QString& what);
    void insertStamp();
    bool saveNote();
    // Shows the window modally until it closes.
    void exec();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void saveAs();
    void openFindDialog();

    QString path_;
    QPlainTextEdit* text_;
    QLineEdit* search_;
    QSpinBox* fontSize_;
    bool loaded_ = false;
    class QEventLoop* loop_ = nullptr;
};
