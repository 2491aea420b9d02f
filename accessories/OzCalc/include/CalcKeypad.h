// The calculator's key rules without a window: the entry, the pending operation, the memory and
// what the two displays show. COzCalcDlg hands each key here and copies the texts to its
// displays. Pure code.
#pragma once

#include <string>

#include "CalcEvaluator.h"

class CCalcKeypad {
public:
    // Key ids, as the dialog's buttons and the skin's taps name them.
    enum Key {
        KeyClose = 1000,
        KeyDigit1 = 1001,  // to 1009
        KeyPoint = 1010,
        KeyDigit0 = 1011,
        KeyEquals = 1012,
        KeyDivide = 1013,
        KeyMultiply = 1014,
        KeySubtract = 1015,
        KeyAdd = 1016,
        KeyDelete = 1017,
        KeyAllClear = 1018,
        KeyClear = 1019,
        KeyMemoryClear = 1020,
        KeyMemoryRecall = 1021,
        KeyMemoryStore = 1022,
        KeyMemoryAdd = 1023,
        KeyDoubleZero = 1024,
    };

    // Runs a key; returns true when the key asks for a second step posted to itself (the DEL
    // that removed the operator), which the caller delivers as the same key later.
    bool Press(int key);

    void EnterDigit(const std::string& key);
    void EnterOperator(const std::string& op);
    void OnEquals();
    bool OnBackspace();
    void OnAllClear();
    void OnClear();
    void OnMemoryClear();
    void OnMemoryStore();
    void OnMemoryRecall();
    void OnMemoryAdd();
    void ResetState();

    // "%d" of an integral value within 32 bits, else "%f" less its trailing zeros.
    static std::string ResultText(double value, bool trimZeros = true);
    // Thousands separators in the integral part; a sign stays in front.
    static std::string FormatThousands(const std::string& text);

    const std::string& Display() const { return m_display; }
    const std::string& MemoryMark() const { return m_memoryMark; }

    std::string m_strOperand1, m_strOperand2, m_strOperator, m_strMemory;
    bool m_bMemory = false;
    CCalcEvaluator m_Evaluator;

private:
    std::string& Entry() { return m_strOperator.empty() ? m_strOperand1 : m_strOperand2; }
    std::string& MemorySource();
    void Show(const std::string& text) { m_display = FormatThousands(text); }
    bool ComputePending();
    bool EvaluateEntry(const std::string& a, const std::string& op, const std::string& b, double& result);

    std::string m_display;
    std::string m_memoryMark;
};
