#pragma once
// Look-ahead into a component stream: report objects read, while they are
// being loaded, values that the stream holds further on (the name of a data
// pipeline before the pipeline exists). The reader is left where it was.

#include <QString>

class TReader;
class TStringList;

class TppHReaderUtils {
public:
    TppHReaderUtils() = delete;

    // With the reader at a component's property list: the identifier value
    // of the property of that name (ignoring case) without its qualifiers
    // ("Report.Pipeline1" gives "Pipeline1"); empty when the property is
    // absent or holds no identifier.
    static QString ExtractIdentPropValue(TReader* aReader, const QString& aPropName);
    // With the reader at a component's property list: for each direct child
    // whose property of that name holds an identifier, adds "ChildName=Value"
    // to the list.
    static void ExtractChildIdentValues(TReader* aReader, const QString& aPropName, TStringList& aValues);
};
