#pragma once
// Trigger programs handed over as JSON documents (remote control, stored with the
// LA capture settings). Documents are read strictly: one JSON value and nothing
// after it, nested at most kTriggerJsonMaxDepth levels of arrays and objects, no
// unknown or repeated keys, every value of its type and range. A
// refused document leaves the caller's program and layout untouched and leaves an
// error text that says why. MIPI I3C is the only protocol with an importer.

#include "la/trigger/TrigRecord.h"

#include <QByteArray>
#include <QString>

#include <rapidjson/document.h>

// The code of a JSON configuration type name (the "importSchema" of a settings
// payload): 1 "Electrical Validation", 2 "Power Sequence", 3 "Trigger" and
// "JX Trigger", 4 "Analog Measurement"; 0 for any other name.
qint32 jsonConfigurationTypeCode(const QString& name);

// The deepest nesting of arrays and objects a trigger document may have (the
// I3C documents use six); a deeper one is refused with "values nested deeper
// than 32 levels (at byte n)".
constexpr int kTriggerJsonMaxDepth = 32;

// The bytes of a built program: record bytes 240..506 (the program area and the
// I3C protocol block up to the end of its event slots).
constexpr int kJsonProgramOffset = 240;
constexpr int kJsonProgramSize = 267;

class JsonParser
{
public:
    enum Status : qint32 {
        StatusOk = 0,
        StatusDocument = 2,
        StatusProtocol = 3,
        StatusVersion = 4,
        StatusProgram = 6,
    };

    virtual ~JsonParser() = default;

    // Builds the program of a trigger document for the expected protocol at a
    // sample rate. programOut receives kJsonProgramSize bytes, layoutOut (when
    // given) its bytes 48..111. length 0: up to the first 0 byte. On false the
    // error text (and *error) says why and nothing is written.
    static bool parseProtocol(const char* text, quint64 sampleRate, const QString& expectedProtocol,
                              quint8* programOut, QString* error, int length = 0,
                              TRIG_RECORD* layoutOut = nullptr);
    // True when the text is a trigger document with a "protocol" string.
    static bool checkTriggerJson(const char* text, QString* error, int length = 0);
    // The configuration-type code of the document's "importSchema" (0 when absent,
    // not a string, unknown or the text unreadable); the string is copied into
    // nameOut (up to nameSize - 1 bytes and a terminating 0) when given.
    static qint32 findImportSchema(const char* text, int length, char* nameOut = nullptr, int nameSize = 260);

    qint32 status() const { return m_status; }
    QString errorText() const { return m_error; }

protected:
    bool fail(qint32 status, const QString& text)
    {
        m_status = status;
        m_error = text;
        return false;
    }

    qint32 m_status = StatusOk;
    QString m_error;
};

class I3C_ClauseStruct;

class JsonI3CTrigger : public JsonParser
{
public:
    // Reads the whole text (up to its first 0 byte; a leading byte-order mark is
    // skipped) strictly and builds the program. True when built.
    bool parse(const char* text, quint64 sampleRate, quint8* programOut, TRIG_RECORD* layoutOut);

private:
    bool parseDocument(const rapidjson::Value& root, quint64 sampleRate, quint8* programOut,
                       TRIG_RECORD* layoutOut);
    bool parseProtocolConfig(const rapidjson::Value& config, I3C_ClauseStruct& clause);
    bool parseClauseTrigger(const rapidjson::Value& states, I3C_ClauseStruct& clause);
    bool parseEvent(const rapidjson::Value& event, I3C_ClauseStruct& clause, int state, int eventIndex,
                    bool nested);
};
