/*
 * Builds the frame of a list window as one vertical stack: title panel, tool bar, date panel,
 * search bar, grid and status line. The optional parts start hidden, and each add or set method
 * fills its part and shows it. The window owns the ListModel and hands it to the grid. The date
 * panel's buttons and Enter in the search box become model calls: setDateRange, clearDateRange and
 * quickFilter. Each time a widget is added, orderTabs rebuilds the whole Tab chain, so later
 * additions still fall into reading order.
 */
#include "kit/list_window.h"

#include "kit/grid.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kit {

// The flags give the dialog the minimise, maximise and close buttons of a main window. The model
// is parented to the window, so it lives exactly as long as the window.
ListWindow::ListWindow(Database& db, QList<ColumnSpec> columns, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                          | Qt::WindowCloseButtonHint)
    , model_(new ListModel(db, std::move(columns), this))
    , grid_(new Grid(this))
    , titlePanel_(new QLabel(this))
    , toolBar_(new QToolBar(this))
    , datePanel_(new QWidget(this))
    , dateLayout_(new QHBoxLayout(datePanel_))
    , searchBar_(new QWidget(this))
    , status_(new QLabel(this))
{
    titlePanel_->setObjectName(QStringLiteral("titlePanel"));
    QFont big = titlePanel_->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    titlePanel_->setFont(big);
    titlePanel_->setMargin(6);
    titlePanel_->setStyleSheet(QStringLiteral(
        "QLabel#titlePanel { color: white; background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
        "stop:0 #1f4e8c, stop:1 #9cc3f0); }"));

    toolBar_->setObjectName(QStringLiteral("toolBar"));
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Shown by the first addTool. The date panel, search bar and status line below likewise stay
    // hidden until something fills them, so an unused part takes no height.
    toolBar_->hide();

    datePanel_->setObjectName(QStringLiteral("datePanel"));
    dateLayout_->setContentsMargins(4, 2, 4, 2);
    datePanel_->hide();

    searchBar_->setObjectName(QStringLiteral("searchBar"));
    searchBar_->hide();

    status_->setObjectName(QStringLiteral("statusText"));
    status_->setFrameShape(QFrame::StyledPanel);
    status_->hide();

    grid_->setObjectName(QStringLiteral("grid"));
    grid_->setListModel(model_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(titlePanel_);
    layout->addWidget(toolBar_);
    layout->addWidget(datePanel_);
    layout->addWidget(searchBar_);
    // Stretch factor 1: the grid takes all spare height, and the other parts keep their natural
    // size.
    layout->addWidget(grid_, 1);
    layout->addWidget(status_);
    // The size once un-maximised.
    resize(900, 600);
}

ListWindow::~ListWindow() = default;

void ListWindow::setTitle(const QString& title)
{
    // The caption follows the title only while it is empty or still equals the previous title. For
    // example, after setWindowTitle("客户"), setTitle("客户资料管理") keeps "客户", because the panel's text
    // was empty and so differed from it.
    if (windowTitle().isEmpty() || windowTitle() == titlePanel_->text())
        setWindowTitle(title);
    titlePanel_->setText(title);
    grid_->setExportName(title);
    // What a screen reader says for the grid: the list's title.
    grid_->setAccessibleName(title);
}

QString ListWindow::title() const
{
    return titlePanel_->text();
}

QAction* ListWindow::addTool(const QString& text, std::function<void()> onClick)
{
    QAction* a = toolBar_->addAction(text);
    // The captions' own spacing ("  进货  ") is kept on the button.
    a->setIconText(text);
    // The lambda owns the moved callback; a null function makes the button do nothing.
    connect(a, &QAction::triggered, this, [fn = std::move(onClick)] {
        if (fn)
            fn();
    });
    // Reachable with Tab like the other buttons of the window.
    if (QWidget* w = toolBar_->widgetForAction(a)) {
        w->setFocusPolicy(Qt::TabFocus);
        w->setAccessibleName(text.trimmed());
    }
    toolBar_->show();
    orderTabs();
    return a;
}

QAction* ListWindow::addCloseTool(const QString& text)
{
    // With the export tool on (the default), "导出…" is added first so that it sits just before the
    // close button. addExportTool returns the existing action on a second call, so no duplicate
    // appears.
    if (exportTool_)
        addExportTool();
    return addTool(text, [this] { close(); });
}

QAction* ListWindow::addExportTool()
{
    if (exportToolAction_)
        return exportToolAction_;
    exportToolAction_ = addTool(QStringLiteral("导出…"), [this] { grid_->exportRows(); });
    exportToolAction_->setObjectName(QStringLiteral("exportTool"));
    return exportToolAction_;
}

void ListWindow::openMaximised()
{
    setWindowState(windowState() | Qt::WindowMaximized);
}

void ListWindow::addDatePanel(const QString& dateField, const QString& allText)
{
    // There is only one date panel; a second call changes nothing, not even the date column.
    if (from_)
        return;
    dateField_ = dateField;
    auto* fromLabel = new QLabel(QStringLiteral("从："), datePanel_);
    auto* toLabel = new QLabel(QStringLiteral("到"), datePanel_);
    from_ = new QDateEdit(QDate::currentDate(), datePanel_);
    to_ = new QDateEdit(QDate::currentDate(), datePanel_);
    for (QDateEdit* e : {from_, to_}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    }
    from_->setObjectName(QStringLiteral("fromDate"));
    to_->setObjectName(QStringLiteral("toDate"));
    fromLabel->setBuddy(from_);
    toLabel->setBuddy(to_);
    dateLayout_->addWidget(fromLabel);
    dateLayout_->addWidget(from_);
    dateLayout_->addWidget(toLabel);
    dateLayout_->addWidget(to_);
    dateLayout_->addStretch(0);
    datePanel_->show();
    // Both buttons are added after from_ is set, so addPanelButton places them before the trailing
    // stretch.
    addPanelButton(QStringLiteral("查询"), [this] { query(); })->setObjectName(QStringLiteral("queryButton"));
    addPanelButton(allText, [this] { showAll(); })->setObjectName(QStringLiteral("allButton"));
}

QPushButton* ListWindow::addPanelButton(const QString& text, std::function<void()> onClick)
{
    auto* b = new QPushButton(text, datePanel_);
    // Enter in the search box or the filter row must not press a button.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [fn = std::move(onClick)] {
        if (fn)
            fn();
    });
    // Buttons stay together, left of the free space.
    dateLayout_->insertWidget(dateLayout_->count() - (from_ ? 1 : 0), b);
    panelButtons_ << b;
    datePanel_->show();
    orderTabs();
    return b;
}

QDate ListWindow::fromDate() const
{
    return from_ ? from_->date() : QDate();
}

QDate ListWindow::toDate() const
{
    return to_ ? to_->date() : QDate();
}

void ListWindow::setDates(const QDate& from, const QDate& to)
{
    if (!from_)
        return;
    from_->setDate(from);
    to_->setDate(to);
}

void ListWindow::query()
{
    if (!from_)
        return;
    // Without a date column the model is left alone, but the signal below still fires so the list
    // can reload its own statement.
    if (!dateField_.isEmpty())
        model_->setDateRange(dateField_, from_->date(), to_->date());
    emit rangeQueried(from_->date(), to_->date());
}

void ListWindow::showAll()
{
    if (!from_)
        return;
    if (!dateField_.isEmpty())
        model_->clearDateRange();
    emit allQueried();
}

QLineEdit* ListWindow::addSearchBox(const QString& caption)
{
    if (search_)
        return search_;
    auto* bar = new QHBoxLayout(searchBar_);
    bar->setContentsMargins(4, 2, 4, 2);
    auto* label = new QLabel(caption, searchBar_);
    search_ = new QLineEdit(searchBar_);
    search_->setObjectName(QStringLiteral("searchBox"));
    label->setBuddy(search_);
    search_->installEventFilter(this);
    bar->addWidget(label);
    bar->addWidget(search_, 1);
    searchBar_->show();
    orderTabs();
    return search_;
}

void ListWindow::setStatusText(const QString& text)
{
    status_->setText(text);
    // An empty text hides the status line altogether.
    status_->setVisible(!text.isEmpty());
}

QString ListWindow::statusText() const
{
    return status_->text();
}

bool ListWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == search_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Returning true consumes Enter, so the dialog never sees the key and no default button is
        // triggered.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            model_->quickFilter(search_->text());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ListWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Initial focus is set only on the first show; showing the window again leaves focus where the
    // user left it.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    if (search_)
        search_->setFocus();
    else
        grid_->setFocus();
}

// Tab follows the reading order: tools, dates, panel buttons, search, grid.
void ListWindow::orderTabs()
{
    QList<QWidget*> chain;
    for (QAction* a : toolBar_->actions())
        if (QWidget* w = toolBar_->widgetForAction(a))
            chain << w;
    if (from_)
        chain << from_ << to_;
    for (QPushButton* b : std::as_const(panelButtons_))
        chain << b;
    if (search_)
        chain << search_;
    chain << grid_;
    // Each widget is linked to the next in turn, giving tools, dates, panel buttons, search box,
    // grid.
    for (int i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

} // namespace kit
