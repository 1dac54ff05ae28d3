#pragma once
// Where the user wants a hex view to go: the go-to dialog of a data-stream view, and the text
// rule it shares with the hex viewer window's go-to panel.
#include <QDialog>
#include <QString>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// Reads a typed position. Blanks around it are ignored and an empty text is 0. Hexadecimal
// (Hex): an optional "0x", then at most 16 digits that fit a non-negative Int64. Decimal: an
// optional sign, then decimal digits within the Int64 range, or hexadecimal digits after "$",
// "x" or "0x". A negative value is valid and means 0. False for anything else.
bool ParseGotoPosition(const QString &Text, bool Hex, std::int64_t &Value);
// The position as the edit shows it: upper-case hex without leading zeros, or decimal.
QString GotoPositionText(std::int64_t Value, bool Hex);

class TfHexGoTo : public QDialog {
    Q_OBJECT
public:
    explicit TfHexGoTo(QWidget *Parent = nullptr);

    std::int64_t Position() const { return FPosition; }
    void SetPosition(std::int64_t Value);
    // 0 byte, 1 sector, 2 line.
    int Unit() const;
    void ChangeLanguage();

    QLineEdit *edPosition = nullptr;
    QComboBox *cmbBytes = nullptr;
    QCheckBox *cbHex = nullptr;
    QPushButton *btnGo = nullptr, *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *) override;
    bool eventFilter(QObject *, QEvent *) override;

private:
    void Render();
    void edPositionChange();
    void Step(int Delta);
    bool FValid = true;
    bool CanEditOnChange = true;
    std::int64_t FPosition = 0;
    QLabel *lblPosition = nullptr;
    QSpinBox *udPosition = nullptr;
};
