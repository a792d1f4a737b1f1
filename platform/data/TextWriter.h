#pragma once
// Builds a long QString from many short pieces through a pointer: room is made in steps
// (the first as large as the caller expects the text to be), so a piece costs a length
// check and a copy rather than a call into QString. The string holds the text once done()
// is called; writing after done() is not allowed.
#include <QString>
#include <QStringView>

#include <cstring>

class TextWriter {
public:
    TextWriter(QString& out, qsizetype expected) : m_out(out)
    {
        m_out.resize(qMax<qsizetype>(expected, 16));
        m_begin = reinterpret_cast<char16_t*>(m_out.data());
        m_at = m_begin;
        m_end = m_begin + m_out.size();
    }
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    // At least `n` characters of room at the returned place; say what was written with
    // wrote().
    char16_t* room(qsizetype n)
    {
        if (m_end - m_at < n) grow(n);
        return m_at;
    }
    void wrote(char16_t* to) { m_at = to; }

    void put(QStringView s)
    {
        char16_t* w = room(s.size());
        std::memcpy(w, s.utf16(), size_t(s.size()) * sizeof(char16_t));
        m_at = w + s.size();
    }
    void put(char16_t c) { *room(1) = c, ++m_at; }
    // A whole number's decimal digits, a minus sign before them when below zero.
    void number(qint64 v)
    {
        char16_t digits[20];  // 19 digits at most, and the sign
        char16_t* const end = digits + 20;
        char16_t* p = end;
        quint64 u = v < 0 ? 0 - quint64(v) : quint64(v);
        do {
            *--p = char16_t(u'0' + u % 10);
            u /= 10;
        } while (u);
        if (v < 0) *--p = u'-';
        put(QStringView(p, end - p));
    }
    qsizetype size() const { return m_at - m_begin; }
    // The text written so far is the string's whole content.
    void done() { m_out.resize(m_at - m_begin); }

private:
    void grow(qsizetype n)
    {
        const qsizetype used = m_at - m_begin;
        m_out.resize(qMax(used + n, 2 * m_out.size()));
        m_begin = reinterpret_cast<char16_t*>(m_out.data());
        m_at = m_begin + used;
        m_end = m_begin + m_out.size();
    }

    QString& m_out;
    char16_t* m_begin;
    char16_t* m_at;
    char16_t* m_end;
};
