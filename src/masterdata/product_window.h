#pragma once

#include "masterdata/product_pictures.h"
#include "masterdata/products.h"

#include <QDialog>
#include <QPixmap>
#include <functional>
#include <memory>

class Database;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTableView;
class QTableWidget;

namespace kit {
class RowSet;
}

namespace masterdata {

// The open-file dialog of "添加图片.....", replaceable for tests; an empty
// chooser puts the dialog back. Returns the chosen path, empty when cancelled.
using PictureChooser = std::function<QString(QWidget* parent)>;
void installPictureChooser(PictureChooser chooser);

// Tab "产品图片": the picture area, the buttons to choose and save a picture,
// and the product's picture rows. A new product keeps its pictures here until
// the product itself is saved; an existing one stores each at once.
class ProductPicturesTab : public QWidget {
    Q_OBJECT
public:
    ProductPicturesTab(Database& db, const QString& dataDir, bool newProduct, const QString& number,
                       QWidget* parent = nullptr);

    void chooseFile();
    void savePicture();
    void deletePicture();
    // The tab was chosen: an existing product's rows are read again.
    void entered();
    void showRow(int row);
    void openViewer();

    const QList<PictureRow>& rows() const { return rows_; }
    QList<PendingPicture> pending() const;
    QTableWidget* grid() const { return grid_; }
    QLabel* pictureArea() const { return picture_; }
    // The file in the picture area; empty when it is empty.
    const QString& shownFile() const { return shown_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readRows();
    void fillGrid();
    void showFile(const QString& path);
    void showFirst();

    Database& db_;
    QString dataDir_;
    bool new_;
    QString number_;
    QList<PictureRow> rows_;
    QString chosenPath_;
    QLabel* picture_;
    QTableWidget* grid_;
    QString shown_;
    QPixmap pixmap_;
};

// Tab "价格信息": the recorded prices, edited in memory.
class ProductPricesTab : public QWidget {
    Q_OBJECT
public:
    ProductPricesTab(Database& db, const QString& number, bool newProduct, QWidget* parent = nullptr);
    ~ProductPricesTab() override;

    // The first time the tab is chosen, an existing product's rows are read.
    void entered();
    // Rows to be written with the product; null while they were never read.
    kit::RowSet* rowsToSave();
    kit::RowSet* rows() const { return rows_.get(); }
    QTableView* grid() const { return grid_; }

    void addRow();
    void removeRow();
    // Posts the rows: every row needs a price. Shows the refusal.
    bool post();

private:
    Database& db_;
    QString number_;
    bool opened_;
    std::unique_ptr<kit::RowSet> rows_;
    QTableView* grid_;
};

// "新增产品资料" (new_cp_frm) and "修改产品资料" (edit_cp_frm).
class ProductWindow : public QDialog {
    Q_OBJECT
public:
    enum class Mode { New, Edit };

    // New: key is the category the product goes into. Edit: key is the
    // product's number; loaded() is false when it is not there.
    ProductWindow(Database& db, const QString& dataDir, Mode mode, const QString& key, QWidget* parent = nullptr);

    Mode mode() const { return mode_; }
    bool loaded() const { return loaded_; }
    // The number shown (a proposal for a new product) and the one saved.
    QString shownNumber() const;
    const QString& savedNumber() const { return saved_; }

    QTabWidget* tabs() const { return tabs_; }
    ProductPicturesTab* picturesTab() const { return pictures_; }
    ProductPricesTab* pricesTab() const { return prices_; }

    void save();
    void discard();

signals:
    // A product was written; the list reads itself again.
    void productSaved(const QString& number);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* addLine(QFormLayout* form, const QString& name, const QString& label, const QString& suffix = {});
    void load(const ProductInput& p);
    ProductInput collect() const;
    void goTo(ProductField field);
    void lockLevels();

    Database& db_;
    Mode mode_;
    QString category_;
    bool loaded_ = true;
    QString saved_;
    QFormLayout* form_ = nullptr;
    QTabWidget* tabs_;
    QLineEdit* number_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* pinyin_ = nullptr;
    QLineEdit* barcode_ = nullptr;
    QComboBox* kind_ = nullptr;
    QLineEdit* top_ = nullptr;
    QLineEdit* bottom_ = nullptr;
    QLineEdit* model_ = nullptr;
    QLineEdit* spec_ = nullptr;
    QLineEdit* description_ = nullptr;
    QLineEdit* unit_ = nullptr;
    QLineEdit* purchasePrice_ = nullptr;
    QLineEdit* referencePrice_ = nullptr;
    QLineEdit* discount_ = nullptr;
    QLineEdit* commission_ = nullptr;
    QLineEdit* memo_ = nullptr;
    ProductPicturesTab* pictures_ = nullptr;
    ProductPricesTab* prices_ = nullptr;
};

} // namespace masterdata
