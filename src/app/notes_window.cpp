/*
 * A notes editor kept in one text file under the data folder. The constructor loads it through
 * notes::load, and closing saves it back through notes::save, but only when the load succeeded, so
 * a failed load never writes an empty note over the file. exec shows the window application-modal
 * and runs a local event loop until closeEvent quits it, so the call blocks like a dialog's.
 * Searching starts after the current selection, and a click into the search box moves the cursor
 * to the top first.
 */
#include "app/notes_window.h"

#include "kit/messages.h"
#include "shop/notes.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QStatusBar>
#include <QTextBlock>
#include <QToolBar>
#include <QVBoxLayout>

NotesWindow::NotesWindow(const QString& dataDir, QWidget* parent)
    : QMainWindow(parent, Qt::Dialog)
    , path_(notes::filePath(dataDir))
{
    setObjectName(QStringLiteral("bianqian_frm"));
    setWindowTitle(QStringLiteral("便签"));
    setWindowModality(Qt::ApplicationModal);
    // The object outlives its close, so exec's caller keeps a valid window afterwards.
    setAttribute(Qt::WA_DeleteOnClose, false);

    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("noteText"));
    setCentralWidget(text_);

    auto* bar = addToolBar(QStringLiteral("检索"));
    bar->setMovable(false);
    auto* searchLabel = new QLabel(QStringLiteral("全文检索："), bar);
    search_ = new QLineEdit(bar);
    search_->setObjectName(QStringLiteral("searchText"));
    searchLabel->setBuddy(search_);
    auto* next = new QPushButton(QStringLiteral("查找下一个"), bar);
    auto* stamp = new QPushButton(QStringLiteral("插入日期时间"), bar);
    auto* quit = new QPushButton(QStringLiteral("退出"), bar);
    auto* sizeLabel = new QLabel(QStringLiteral("字体大小"), bar);
    fontSize_ = new QSpinBox(bar);
    fontSize_->setObjectName(QStringLiteral("fontSize"));
    fontSize_->setRange(8, 24);
    fontSize_->setSingleStep(2);
    fontSize_->setValue(12);
    sizeLabel->setBuddy(fontSize_);
    for (QWidget* w : std::initializer_list<QWidget*>{searchLabel, search_, next, stamp, quit, sizeLabel, fontSize_})
        bar->addWidget(w);
    // Lets eventFilter see clicks into the search box.
    search_->installEventFilter(this);

    statusBar()->showMessage(QStringLiteral("本便签是关闭时自动保存！"));

    QMenu* file = menuBar()->addMenu(QStringLiteral("文件"));
    file->addAction(QStringLiteral("保存"), this, [this] { saveNote(); });
    file->addAction(QStringLiteral("另存为"), this, &NotesWindow::saveAs);
    // The 退出 menu saves a non-empty note, then close runs closeEvent, which saves again when the
    // load succeeded.
    file->addAction(QStringLiteral("退出"), this, [this] {
        if (!text_->toPlainText().isEmpty())
            saveNote();
        close();
    });
    QMenu* edit = menuBar()->addMenu(QStringLiteral("编辑"));
    edit->addAction(QStringLiteral("剪切"), text_, &QPlainTextEdit::cut);
    edit->addAction(QStringLiteral("复制"), text_, &QPlainTextEdit::copy);
    edit->addAction(QStringLiteral("粘贴"), text_, &QPlainTextEdit::paste);
    QAction* wrap = edit->addAction(QStringLiteral("自动换行"));
    wrap->setObjectName(QStringLiteral("wordWrap"));
    wrap->setCheckable(true);
    wrap->setChecked(true);
    connect(wrap, &QAction::toggled, this, [this](bool on) {
        text_->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    });
    edit->addAction(QStringLiteral("全选"), text_, &QPlainTextEdit::selectAll);
    edit->addAction(QStringLiteral("查找"), this, &NotesWindow::openFindDialog);

    connect(next, &QPushButton::clicked, this, [this] { findNext(search_->text()); });
    connect(search_, &QLineEdit::returnPressed, this, [this] { findNext(search_->text()); });
    connect(stamp, &QPushButton::clicked, this, &NotesWindow::insertStamp);
    connect(quit, &QPushButton::clicked, this, &QWidget::close);
    connect(fontSize_, &QSpinBox::valueChanged, this, [this](int size) {
        QFont f = text_->font();
        f.setPointSize(size);
        text_->setFont(f);
    });
    QFont f = text_->font();
    f.setPointSize(fontSize_->value());
    text_->setFont(f);
    resize(720, 520);

    const Result<QString> note = notes::load(path_);
    // The error goes to the parent because this window is not shown yet. loaded_ stays false, so
    // closing will not save.
    if (!note) {
        msg::error(parent, note.message());
        return;
    }
    text_->setPlainText(note.value());
    text_->setFocus();
    loaded_ = true;
}

bool NotesWindow::findNext(const QString& what)
{
    const QString text = text_->toPlainText();
    // Searching from the selection's end skips the current match: a match at 10 of "abc" selects
    // 10 to 13, and the next search starts at 13.
    const qsizetype at = notes::findNext(text, what, text_->textCursor().selectionEnd());
    if (at < 0) {
        msg::information(this, notes::notFoundText(what));
        return false;
    }
    QTextCursor c(text_->document());
    // The anchor sits at the match start; KeepAnchor extends the selection over the match.
    c.setPosition(int(at));
    c.setPosition(int(at + what.size()), QTextCursor::KeepAnchor);
    text_->setTextCursor(c);
    text_->setFocus();
    return true;
}

void NotesWindow::insertStamp()
{
    // insertText replaces any selection with the stamp.
    text_->textCursor().insertText(notes::stamp(QDateTime::currentDateTime()));
}

bool NotesWindow::saveNote()
{
    const Outcome o = notes::save(path_, text_->toPlainText());
    if (!o)
        msg::error(this, o.message());
    return o.ok();
}

void NotesWindow::saveAs()
{
    QString chosen;
    const QString file = QFileDialog::getSaveFileName(
        this, QStringLiteral("另存为"), QString(),
        QStringLiteral("文本文件(*.txt);;文本文件(*.doc);;文本文件(*.rtf)"), &chosen);
    if (file.isEmpty())
        return;
    QString path = file;
    // A name without a suffix gets .txt; path_ stays unchanged, so later saves still go to the
    // note file.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".txt");
    const Outcome o = notes::save(path, text_->toPlainText());
    if (!o)
        msg::error(this, o.message());
}

void NotesWindow::openFindDialog()
{
    QDialog d(this);
    d.setObjectName(QStringLiteral("find_dlg"));
    d.setWindowTitle(QStringLiteral("查找"));
    auto* what = new QLineEdit(&d);
    auto* label = new QLabel(QStringLiteral("查找内容："), &d);
    label->setBuddy(what);
    auto* buttons = new QDialogButtonBox(&d);
    auto* next = buttons->addButton(QStringLiteral("查找下一个"), QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    // The dialog stays open; each click searches again from the current selection until 取消.
    connect(next, &QPushButton::clicked, this, [this, what] { findNext(what->text()); });
    connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(what);
    auto* layout = new QVBoxLayout(&d);
    layout->addLayout(row);
    layout->addWidget(buttons);
    d.exec();
}

void NotesWindow::exec()
{
    QEventLoop loop;
    // loop_ lets closeEvent quit this loop, and it is cleared once the loop ends.
    loop_ = &loop;
    show();
    loop.exec();
    loop_ = nullptr;
}

void NotesWindow::closeEvent(QCloseEvent* event)
{
    // Saves only a note that was loaded, then quits exec's loop when one is running.
    if (loaded_)
        saveNote();
    event->accept();
    if (loop_)
        loop_->quit();
}

bool NotesWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A click into the search box starts the next search from the top.
    if (watched == search_ && event->type() == QEvent::MouseButtonPress) {
        QTextCursor c = text_->textCursor();
        c.movePosition(QTextCursor::Start);
        text_->setTextCursor(c);
        text_->ensureCursorVisible();
    }
    // The base result is passed on, so the click still reaches the search box.
    return QMainWindow::eventFilter(watched, event);
}
