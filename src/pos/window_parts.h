#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QTableWidgetItem;
class QWidget;

// Small pieces the counter-sale windows build themselves from.
namespace pos {

QLabel* heading(const QString& text, QWidget* parent, int points = 16);
QTableWidgetItem* cell(const QString& text, bool right = false);
QPushButton* button(const QString& text, QWidget* parent);
bool isEnter(int key);

} // namespace pos
