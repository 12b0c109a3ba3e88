// PDFBatch: the common base of the plug-in's host batch-sequence commands. It owns the
// command-handler record the host calls, fills the slots every command answers alike, and
// bridges the host's cancel and progress services of a running command to AnyAbort and
// AnyProgress. Each command exists once per process, on the host's user-interface thread.
//
// A command either fills its slots itself over the base slots, or hands its parameter record,
// hooks and processing to initCommand, which enters the generic slots: parameters in the host's
// "Params" cabinet merged with the command's defaults, properties with the parameter
// description cached in "ParamsDesc", the dialog, and the frame of a work with the processing
// log's start and end lines. Every host call runs in a host exception frame; no exception
// leaves a callback. The process-wide state is unguarded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fpsdk/calls.h"

class AnyAbort;
class AnyInfo;
class AnyProgress;
class FilePath;
class PDFTool;

// The processing log as a batch run writes into it: a start line per document, the run's
// messages, and an end line that closes the run (saving the log).
class BatchLog {
public:
    virtual ~BatchLog() = default;
    virtual bool writeStart(PDDoc doc, const char* text) = 0;
    // Whether a message outside a started block is written or skipped (the answer is true).
    enum class Unstarted : bool { Written, Skipped };
    // Whether the end line also finishes the log's page and saves the log.
    enum class LogPage : bool { Continued, Closed };
    // One message line of a run (severity 0 information, 1 warning, 2 error, 3 no marker).
    virtual bool writeMessage(int severity, const char* text, Unstarted unstarted) = 0;
    virtual bool writeEnd(LogPage page, const char* text) = 0;
    // Report language of the log's texts (1 German).
    virtual int language() const = 0;
};

// The hooks of a command with their user values (any may be empty).
struct BatchHooks {
    // Passes the run's messages to the host's report procedure (page 1-based, -1 the document).
    using Report = void (*)(int page, AnyInfo* info, void* runContext, ASReportProc target,
                            AVCommand command);
    // Shows the batch dialog on the command's parameter record; true when confirmed.
    using Dialog = bool (*)(void* record, int32_t user);
    // Appends the description lines of the parameter record.
    using Describe = void (*)(const void* record, int32_t user, std::vector<std::string>& lines);
    using StartEnd = void (*)(int32_t user);

    Report report = nullptr;
    void* runContext = nullptr;
    Dialog dialog = nullptr;
    int32_t dialogUser = 0;
    Describe describe = nullptr;
    int32_t describeUser = 0;
    StartEnd start = nullptr;
    int32_t startUser = 0;
    StartEnd end = nullptr;
    int32_t endUser = 0;
};

// One parameter of a command as the host's help, its reference and its parameters reader take
// it: its type, what it does, and the values it takes. Its default is the command's own (the
// defaults cabinet); a required key has none that runs.
struct BatchKey {
    enum class Type : uint8_t { kBoolean, kInteger, kName };
    // The integer's upper bound while another key holds one of the names.
    struct Cap {
        const char* key = nullptr;
        std::vector<const char*> names{};
        int32_t max = 0;
    };
    const char* name = nullptr;
    Type type = Type::kName;
    const char* text = nullptr;
    bool required = false;
    // Integers: the range, and a key whose value this one may not exceed.
    int32_t min = 0;
    int32_t max = 0;
    const char* atMost = nullptr;
    std::vector<Cap> caps{};
    // Names: the only values taken (empty: any), else where the names come from; the longest
    // value in bytes (0: no bound).
    std::vector<const char*> names{};
    const char* choices = nullptr;
    int32_t maxBytes = 0;
};

class PDFBatch {
public:
    // A description line this long or longer ends the description.
    static constexpr size_t kMaxDescriptionLine = 256;

    // The first folder texts given to any command are kept for all of them (null: not given).
    PDFBatch(const char* tempFolder, const char* hostFolder);
    virtual ~PDFBatch();
    PDFBatch(const PDFBatch&) = delete;
    PDFBatch& operator=(const PDFBatch&) = delete;

    AVCommandHandlerRec& handler() { return record_; }

    static const std::string& tempFolder();
    static const std::string& hostFolder();
    // The report procedure of the current sequence's command (captured before the sequence).
    static ASReportProc reportTarget();
    static void setReportTarget(ASReportProc proc);
    // The processing log of the runs (not owned); null: none.
    static void setGlobalPDFLog(BatchLog* log);
    static BatchLog* globalPDFLog();
    ASAtom name() const { return name_; }

    // Bridges to the command's cancel procedure and progress monitor; null when the host gives
    // none.
    static std::unique_ptr<AnyAbort> makeBatchAbort(AVCommand command);
    static std::unique_ptr<AnyProgress> makeBatchProgress(AVCommand command);
    // A new host text holding the UTF-8 text.
    static ASText makeHostText(const char* text);

    // Base slots (public for the commands' own slot tables).
    static ASBool returnTrue(AVCommandHandler handler);
    static void terminate(AVCommandHandler handler);
    static void commandCreated(AVCommand command);
    static void commandDestroyed(AVCommand command);
    static AVCommandStatus answerReady(AVCommand command);
    // Captures the report target; commands extend it.
    static AVCommandStatus beforeSequence(AVCommand command);
    static void registerGlobal(ASAtom name, AVCommandHandler handler);

protected:
    // Steps of a command's construction: enters the generic slots, builds the defaults cabinet
    // from the record's defaults, keeps the titles and hooks, and registers the handler under
    // the command's name.
    void initCommand(const char* commandName, const char* groupTitle, const char* genericTitle,
                     const BatchHooks& hooks);

    // What a command made with initCommand provides: its parameter record (defaults, read from
    // a cabinet holding the defaults already, written), the log's start text in a language, the
    // document object of a run and the processing of one document (true on success), and its
    // preparations before and after a sequence (a status).
    virtual void setDefaults() {}
    virtual void readParams(ASCab) {}
    virtual void writeParams(ASCab) const {}
    virtual void* record() { return nullptr; }
    virtual const char* logText(int) const { return nullptr; }
    virtual std::unique_ptr<PDFTool> makeTool(PDDoc doc, const FilePath& temp, AnyInfo* info,
                                              AnyAbort* abort, AnyProgress* progress);
    virtual bool process(PDFTool&, AnyInfo&, AVCommand) { return false; }
    // Brings entries of a new parameter cabinet into the defaults' types where the command can
    // (a set name given as text, for example) before entries of other types are dropped.
    virtual void adaptParams(ASCab) const {}
    virtual AVCommandStatus preflight(AVCommand) { return kAVCommandReady; }
    virtual AVCommandStatus postflight(AVCommand) { return kAVCommandReady; }
    // What the command does in one line, and its parameters (BatchKey), for the host's
    // "Summary" and "KeyTable" properties; the names an open name key finds now (the sets of
    // its folders, the inks of its table).
    virtual const char* summary() const { return nullptr; }
    virtual std::vector<BatchKey> keyTable() const { return {}; }
    virtual std::vector<std::string> foundNames(const char* /*key*/) const { return {}; }

    const BatchHooks& hooks() const { return hooks_; }
    ASCab defaults() const { return defaults_; }
    // Puts a copy of the text as a string entry (allocated for the cabinet).
    static void putString(ASCab cab, const char* key, const char* text);
    // A string or text entry as UTF-8 (a set name, an ink name); empty when the key is missing
    // or holds another type.
    static std::string readString(ASCab cab, const char* key);
    // A set-name key where "none" names the empty set: reading gives "" for "none" and a missing
    // key, writing puts "none" for "".
    static std::string readSetName(ASCab cab, const char* key);
    static void writeSetName(ASCab cab, const char* key, const std::string& name);
    // A set name given as text or as a number still names a set: rewritten as a string, a
    // number as its digits.
    static void adaptSetName(ASCab cab, const char* key);
    // Adds to info which value of the key to give: the names it finds now (foundNames), as a
    // refusal of the command's parameters says it.
    void addKeyHint(AnyInfo& info, const char* key) const;

    AVCommandHandlerRec record_{};

private:
    static PDFBatch* find(AVCommand command);
    static AVCommandStatus setParams(AVCommand command, ASCab params);
    static void getParams(AVCommand command, ASCab params);
    static void getProps(AVCommand command, ASCab props);
    static AVCommandStatus showDialog(AVCommand command);
    static AVCommandStatus work(AVCommand command);
    static AVCommandStatus afterSequence(AVCommand command);

    void loadParams(AVCommand command);
    ASCab describeParams(AVCommand command);
    ASCab describeKeys() const;
    bool runWork(AVCommand command);

    ASAtom name_ = ASAtomNull;
    std::string groupTitle_;
    std::string genericTitle_;
    BatchHooks hooks_;
    ASCab defaults_ = nullptr;
};

// A command whose record is one set name under one key, "none" naming the empty set (the colour
// and the spot conversion): the record's defaults, reading, writing and adapting, the log's start
// text (the command's words for the set, then its name) and the key's description; the names the
// key finds are the sets of the user's set folder and of the installed one.
class PDFBatchSetName : public PDFBatch {
public:
    // The command's constant texts.
    struct Texts {
        const char* key;
        const char* defaultName;
        const char* logEnglish;
        const char* logGerman;
        // The key's description and the values it takes, as "KeyTable" gives them.
        const char* keyText;
        const char* keyChoices;
    };

    // The set name of the last parameters read.
    const std::string& setName() const { return name_; }
    const std::string& setFolder() const { return setFolder_; }

protected:
    // setFolder ends with a separator (or is null).
    PDFBatchSetName(const char* tempFolder, const char* setFolder, const Texts& texts);

    void setDefaults() override;
    void readParams(ASCab params) override;
    void writeParams(ASCab params) const override;
    void adaptParams(ASCab params) const override;
    void* record() override { return &name_; }
    const char* logText(int language) const override;
    std::vector<BatchKey> keyTable() const override;
    std::vector<std::string> foundNames(const char* key) const override;
    // The set name the command's parameters hold now; "" when they cannot be read.
    std::string commandSetName(AVCommand command) const;
    // Adds the refusal of a set that does not read (1019): what is wrong in it (fault), or
    // without one the names the key finds.
    void addSetRefusal(AnyInfo& info, const std::string& name, const std::string& fault) const;

    const Texts texts_;
    std::string name_;
    std::string setFolder_;
    // The sets installed with the plug-in, which stand in for a set the user's folder lacks
    // (ends with a separator, or empty: none).
    std::string installedSetFolder_;

private:
    mutable std::string logText_;
};
