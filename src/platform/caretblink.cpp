#include "caretblink.h"

#include <algorithm>
#include <cstdint>

namespace {

// Reads the blob front to back; every read checks the bytes left first.
class Reader
{
public:
    Reader(QByteArrayView data, bool bigEndian)
        : m_data(data)
        , m_bigEndian(bigEndian)
    {
    }

    bool skip(qsizetype count)
    {
        if (count < 0 || count > m_data.size() - m_at)
            return false;
        m_at += count;
        return true;
    }

    std::optional<std::uint32_t> card(int bytes)
    {
        if (bytes > m_data.size() - m_at)
            return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            const auto byte = std::uint32_t(std::uint8_t(m_data[m_at + (m_bigEndian ? i : bytes - 1 - i)]));
            value = (value << 8) | byte;
        }
        m_at += bytes;
        return value;
    }

    std::optional<QByteArrayView> bytes(qsizetype count)
    {
        if (count < 0 || count > m_data.size() - m_at)
            return std::nullopt;
        const QByteArrayView view = m_data.sliced(m_at, count);
        m_at += count;
        return view;
    }

    qsizetype left() const { return m_data.size() - m_at; }

private:
    QByteArrayView m_data;
    qsizetype m_at = 0;
    bool m_bigEndian;
};

// Padding that brings a length up to the next multiple of four.
qsizetype padded(qsizetype length)
{
    return (length + 3) & ~qsizetype(3);
}

// The smallest possible entry: type, unused byte, name length, last-change serial, a colour or
// integer value.
constexpr qsizetype smallestEntry = 12;

} // namespace

std::optional<DesktopCaret> parseXSettingsCaret(QByteArrayView blob)
{
    if (blob.isEmpty())
        return std::nullopt;
    const char order = blob.front();
    if (order != 0 && order != 1) // LSBFirst, MSBFirst
        return std::nullopt;
    Reader reader(blob, order == 1);
    const auto count = reader.skip(4) && reader.skip(4) ? reader.card(4) : std::nullopt;
    if (!count || *count > std::uint32_t(reader.left() / smallestEntry))
        return std::nullopt;
    DesktopCaret caret;
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto type = reader.card(1);
        const auto nameLength = reader.skip(1) ? reader.card(2) : std::nullopt;
        if (!type || !nameLength)
            return std::nullopt;
        const auto name = reader.bytes(*nameLength);
        if (!name || !reader.skip(padded(*nameLength) - *nameLength) || !reader.skip(4))
            return std::nullopt;
        switch (*type) {
        case 0: { // integer
            const auto value = reader.card(4);
            if (!value)
                return std::nullopt;
            const int number = int(std::int32_t(*value));
            if (*name == "Net/CursorBlink")
                caret.blink = number;
            else if (*name == "Net/CursorBlinkTime")
                caret.blinkTime = number;
            break;
        }
        case 1: { // string
            const auto length = reader.card(4);
            if (!length || !reader.skip(qsizetype(*length))
                || !reader.skip(padded(qsizetype(*length)) - qsizetype(*length)))
                return std::nullopt;
            break;
        }
        case 2: // colour: red, blue, green, alpha
            if (!reader.skip(8))
                return std::nullopt;
            break;
        default:
            return std::nullopt;
        }
    }
    return caret;
}

int caretFlashTime(const std::optional<DesktopCaret> &desktop, int qtFlashTime)
{
    if (desktop) {
        if (desktop->blink && *desktop->blink == 0)
            return 0;
        // GTK refuses cycles under 100 ms; a cycle of 0 or less would mean "no blinking" to the
        // engine, which the daemon did not say.
        return desktop->blinkTime ? std::max(*desktop->blinkTime, 100) : gtkCaretFlashTime;
    }
    return qtFlashTime == qtFallbackFlashTime ? gtkCaretFlashTime : qtFlashTime;
}
