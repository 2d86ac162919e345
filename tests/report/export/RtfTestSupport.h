#pragma once
// Reads the structure of a rich-text file the way a strict reader would:
// groups balance, "\u" escapes stay in the signed 16-bit range, every byte
// outside "\bin" data is ASCII; and counts sections and pictures.

#include <QByteArray>
#include <QString>

#include <cctype>
#include <cstdint>

struct TRtfStructure {
    bool Balanced = true;
    bool Ascii = true;
    bool UnicodeInRange = true;
    int32_t Sections = 0;   // \sectd
    int32_t Breaks = 0;     // \sect
    int32_t Pictures = 0;   // \bin blocks
    int32_t Shapes = 0;     // \shp groups
    QString Problem;
};

inline TRtfStructure ReadRtfStructure(const QByteArray& aData)
{
    TRtfStructure result;
    int64_t depth = 0;
    const auto fail = [&](bool& aFlag, const QString& aWhat, qsizetype aAt) {
        if (aFlag)
            result.Problem += aWhat + QStringLiteral(" at ") + QString::number(aAt) + u' ';
        aFlag = false;
    };
    for (qsizetype i = 0; i < aData.size(); ++i) {
        const auto c = static_cast<unsigned char>(aData[i]);
        if (c >= 0x80) {
            fail(result.Ascii, QStringLiteral("non-ASCII byte"), i);
            continue;
        }
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth < 0)
                fail(result.Balanced, QStringLiteral("closing brace without group"), i);
        } else if (c == '\\' && i + 1 < aData.size()) {
            const char next = aData[i + 1];
            if (!std::isalpha(static_cast<unsigned char>(next))) {
                ++i;  // an escaped symbol: \{ \} \\ and the like
                continue;
            }
            qsizetype end = i + 1;
            while (end < aData.size() && std::isalpha(static_cast<unsigned char>(aData[end])))
                ++end;
            const QByteArray word = aData.mid(i + 1, end - i - 1);
            qsizetype numberEnd = end;
            if (numberEnd < aData.size() && aData[numberEnd] == '-')
                ++numberEnd;
            while (numberEnd < aData.size() && std::isdigit(static_cast<unsigned char>(aData[numberEnd])))
                ++numberEnd;
            const QByteArray number = aData.mid(end, numberEnd - end);
            if (word == "sectd")
                ++result.Sections;
            else if (word == "sect")
                ++result.Breaks;
            else if (word == "shp")
                ++result.Shapes;
            else if (word == "u" && (number.toLongLong() < -32768 || number.toLongLong() > 32767))
                fail(result.UnicodeInRange, QStringLiteral("\\u out of range"), i);
            if (word == "bin") {
                ++result.Pictures;
                // One blank ends the control word; the data follows.
                i = numberEnd + number.toLongLong();
                continue;
            }
            i = numberEnd - 1;
        }
    }
    if (depth != 0)
        fail(result.Balanced, QStringLiteral("unclosed groups"), aData.size());
    return result;
}
