/*
 * A price-and-quantity dialog for one product on a sales document's draft, with an entry tab and a
 * price-information tab placed at the bottom. "确定" and "确定并新增" both pass the typed texts to
 * addLine. A refusal shows its message and keeps the dialog open; success records which button was
 * used in choice_ and accepts. "放弃" rejects and leaves choice_ at Abandoned, so the caller reads
 * choice() after exec to decide whether to open the next line. The price tab offers the customer's
 * price history and, for non-clerks, a menu of the product's other prices that fills the price
 * field.
 */
#include "sales/line_dialog_window.h"

#include "workbench/app_context.h"
#include "data/data_module.h"
#include "kit/messages.h"
#include "masterdata/product_list_window.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace sales {

namespace {
// Auto-default is off so that Enter in a field, which the event filter already uses to move on,
// never presses a focused button by default.
QPushButton* button(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    b->setMinimumWidth(96);
    return b;
}
} // namespace

LineDialog::LineDialog(AppContext& ctx, Draft& draft, const LineProduct& product, QWidget* parent)
    : QDialog(parent)
    , ctx_(ctx)
    , draft_(draft)
    , product_(product)
{
    setObjectName(QStringLiteral("dj_sl_frm"));
    setWindowTitle(QStringLiteral("单价与数量"));
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    tabs->setTabPosition(QTabWidget::South);
    layout->addWidget(tabs);

    auto* entry = new QWidget(tabs);
    auto* form = new QFormLayout(entry);
    auto* number = new QLabel(product.number, entry);
    number->setObjectName(QStringLiteral("productNo"));
    form->addRow(QStringLiteral("产品编号："), number);
    // Carriage returns in the product text become line breaks so the word-wrapped label shows them
    // as separate lines.
    auto* text = new QLabel(product.text().replace(QLatin1Char('\r'), QLatin1Char('\n')), entry);
    text->setObjectName(QStringLiteral("productText"));
    text->setWordWrap(true);
    form->addRow(QStringLiteral("产品："), text);
    stock_ = new QLabel(product.stockText(), entry);
    stock_->setObjectName(QStringLiteral("stock"));
    // The stock text gets a row with no caption.
    form->addRow(QString(), stock_);
    price_ = new QLineEdit(product.referencePrice.toPlainString(), entry);
    price_->setObjectName(QStringLiteral("price"));
    // The validator allows at most 9 digits before the point and 4 after it, for example
    // "123.4567" but not "1.23456". It has no sign, so a negative price cannot be typed. Empty
    // text and a bare "." also match, so addLine must still handle them.
    price_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}(\\.\\d{0,4})?")), price_));
    auto* priceRow = new QHBoxLayout;
    priceRow->addWidget(price_, 1);
    priceRow->addWidget(new QLabel(QStringLiteral("（元）"), entry));
    form->addRow(QStringLiteral("单价："), priceRow);
    quantity_ = new QLineEdit(QStringLiteral("1"), entry);
    quantity_->setObjectName(QStringLiteral("quantity"));
    // The quantity allows at most 7 integer digits and 6 decimals, with no sign; it starts at 1.
    quantity_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,7}(\\.\\d{0,6})?")), quantity_));
    form->addRow(QStringLiteral("数量："), quantity_);
    auto* buttons = new QHBoxLayout;
    auto* ok = button(QStringLiteral("确定"), entry);
    auto* abandon = button(QStringLiteral("放弃"), entry);
    auto* next = button(QStringLiteral("确定并新增"), entry);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(abandon);
    buttons->addWidget(next);
    form->addRow(buttons);
    tabs->addTab(entry, QStringLiteral("单价与数量"));

    auto* prices = new QWidget(tabs);
    auto* pv = new QVBoxLayout(prices);
    auto* pl = new QHBoxLayout;
    pv->addLayout(pl);
    pv->addStretch();
    auto* history = button(QStringLiteral("查看历史价格"), prices);
    // With instant popup, one click opens the price menu, since the button has no action of its
    // own.
    otherPricesButton_ = new QToolButton(prices);
    otherPricesButton_->setText(QStringLiteral("查看其他价格"));
    otherPricesButton_->setPopupMode(QToolButton::InstantPopup);
    otherPrices_ = new QMenu(otherPricesButton_);
    otherPricesButton_->setMenu(otherPrices_);
    pl->addWidget(history);
    pl->addWidget(otherPricesButton_);
    pl->addStretch();
    tabs->addTab(prices, QStringLiteral("价格信息"));

    // Ordinary staff do not see the other prices.
    otherPricesButton_->setVisible(!ctx_.dm.login().isClerk());
    // Each stored price becomes a menu action capturing its text. Choosing one fills the price,
    // returns to the entry tab and puts focus on the quantity. On a database error the message is
    // shown and the dialog opens with an empty menu.
    try {
        const QList<OtherPrice> list = otherPrices(ctx_.dm.db(), product.number);
        for (const OtherPrice& p : list) {
            const QString value = p.price.toPlainString();
            otherPrices_->addAction(p.caption(), this, [this, tabs, value] {
                price_->setText(value);
                tabs->setCurrentIndex(0);
                quantity_->setFocus();
            });
        }
    } catch (const DbError& e) {
        msg::error(this, e.message());
    }

    connect(ok, &QPushButton::clicked, this, [this] { add(Choice::Added); });
    connect(next, &QPushButton::clicked, this, [this] { add(Choice::AddedAndNext); });
    connect(abandon, &QPushButton::clicked, this, &QDialog::reject);
    connect(history, &QPushButton::clicked, this, [this] { showHistory(); });
    // Only these two fields are filtered, so Enter keeps its normal meaning elsewhere.
    price_->installEventFilter(this);
    quantity_->installEventFilter(this);
    // The preset "1" is selected so a typed quantity replaces it.
    quantity_->setFocus();
    quantity_->selectAll();
    // The width is fixed at 460 while the height follows the laid-out contents.
    resize(460, sizeHint().height());
}

bool LineDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Enter moves on to the next field.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter moves focus along the focus chain, from price to quantity and from quantity on to
        // the first button.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (watched == price_ || watched == quantity_)) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void LineDialog::add(Choice choice)
{
    // addLine receives the raw texts and decides whether they are acceptable.
    const Outcome added = addLine(draft_, product_, price_->text(), quantity_->text());
    if (!added) {
        msg::information(this, added.message());
        return;
    }
    choice_ = choice;
    accept();
}

void LineDialog::showHistory()
{
    // The history is for the draft's customer with surrounding spaces removed, and for this
    // product, shown in a modal window.
    const ListQuery q = customerPriceHistory(draft_.customerNo.trimmed(), product_.number);
    masterdata::PriceHistoryWindow w(ctx_.dm.db(), QStringLiteral("查看历史价格"), q.sql, q.params, this);
    w.exec();
}

} // namespace sales
