#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <wx/string.h>

// Expressions such as "(E1*2)" in a replacement format. The text is split at its loosest operator into
// a binary tree; evaluation is either in integer or in double arithmetic. Variables are E1, E2, ...
//
// Syntax errors end in the calculator error text of the calling thread (GetCalcErrorText); evaluation
// never fails.
class CCalcNode {
public:
    // Deeper nesting (parentheses or operator chains) is refused with an error text rather than risking
    // the stack on a hostile replace text.
    static constexpr int kMaxDepth = 256;

    // Clears the calculator error text.
    CCalcNode();
    ~CCalcNode();
    CCalcNode(const CCalcNode&) = delete;
    CCalcNode& operator=(const CCalcNode&) = delete;

    void Parse(const std::u16string& text);

    // The highest variable number in the tree, -1 without variables; sets the error text for a leaf
    // that is neither a number nor a variable.
    int GetMaxVariable() const;

    // Every leaf that names variable n reads from the address from now on; false when none does.
    bool BindIntVariable(int n, int* address);
    bool BindInt64Variable(int n, int64_t* address);
    bool BindDoubleVariable(int n, double* address);

    // 32-bit integer arithmetic: every step wraps around to 32 bits as two's complement.
    int EvaluateInt() const;
    // The same in 64 bits, for formats that print 64-bit numbers.
    int64_t EvaluateInt64() const;
    double EvaluateDouble() const;

    const std::u16string& GetOperator() const { return m_operator; }
    int GetLevel() const { return m_level; }
    bool IsUnary() const { return m_unary; }
    const std::u16string& GetOperand() const { return m_operand; }
    const CCalcNode* GetLeft() const { return m_left.get(); }
    const CCalcNode* GetRight() const { return m_right.get(); }

private:
    void Parse(const std::u16string& text, int depth);
    template <typename T> T EvaluateInteger() const;
    template <typename T> T LeafInteger() const;
    template <typename T> bool Bind(int n, T* address, T* CCalcNode::*field);

    std::u16string m_operator;
    int m_level = -1;
    bool m_unary = false;
    int* m_intVariable = nullptr;       // not owned
    int64_t* m_int64Variable = nullptr; // not owned
    double* m_doubleVariable = nullptr; // not owned
    std::u16string m_operand;
    std::unique_ptr<CCalcNode> m_left;
    std::unique_ptr<CCalcNode> m_right;
};

// Parses text into node. Returns 0 when the expression is invalid (the error text says why), else the
// highest variable number, -1 when there is none.
int ParseCalcExpression(CCalcNode& node, const std::u16string& text);

// Empty when the last parse on this thread succeeded.
const wxString& GetCalcErrorText();
