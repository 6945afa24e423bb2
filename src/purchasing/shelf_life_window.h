#pragma once

#include <QDialog>

struct AppContext;
class QDateEdit;

namespace kit {
class Grid;
class ListModel;
}

namespace purchasing {

// "保质期管理" (frmGoodsOverDueRpt): the purchase lines whose goods expire
// in a period and, for the selected one, the product's purchases and
// returns since that purchase, so that the user can judge how much of the
// batch may still be in stock.
class ShelfLifeWindow : public QDialog {
    Q_OBJECT
public:
    explicit ShelfLifeWindow(AppContext& ctx, QWidget* parent = nullptr);

    QDateEdit* fromEdit() const { return from_; }
    QDateEdit* toEdit() const { return to_; }
    kit::ListModel& results() { return *results_; }
    kit::ListModel& movements() { return *movements_; }
    kit::Grid& resultGrid() { return *resultGrid_; }
    kit::Grid& movementGrid() { return *movementGrid_; }

    // "执行": the lines expiring between the two dates; the first one's
    // movements.
    void run();

private:
    void showMovements(int row);

    AppContext& ctx_;
    QDateEdit* from_;
    QDateEdit* to_;
    kit::ListModel* results_;
    kit::ListModel* movements_;
    kit::Grid* resultGrid_;
    kit::Grid* movementGrid_;
};

void openShelfLifeWindow(AppContext& ctx, QWidget* parent);

} // namespace purchasing
