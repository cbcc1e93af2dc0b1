// The big-amount window: one caption and one money amount in very large
// letters, closed by a click anywhere on it. Used by the return and
// settlement desks for their totals.
#pragma once

#include <QDialog>

class QLabel;

class BigAmountWindow : public QDialog {
    Q_OBJECT
public:
    BigAmountWindow(const QString& caption, const QString& amount, QWidget* parent = nullptr);
    QString captionText() const;
    QString amountText() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* caption_ = nullptr;
    QLabel* amount_ = nullptr;
};

// Opens the window modally with "RMB【" + amount + "】元" below the caption.
// Does nothing when the amount is empty or exactly "0".
void ShowBigAmount(QWidget* parent, const QString& caption, const QString& amount);
