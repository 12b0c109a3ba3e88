// The window tools' frame factory template in the in-process host with windows: a factory of
// one frame (as compare and versioning) and one of a frame per document (as page assembly and
// register control) over small frames on documents made here; closing, finding, forgetting and
// deleting the singleton.
#include "toolui/tool_frame_factory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fpsdk/calls.h"
#include "support/window_check.h"
#include "toolui/acrobat_frame.h"

namespace {

// A frame on one document that reports its closing as the tool frames do.
class FactoryTestFrame : public BaseFrame {
public:
    FactoryTestFrame(void* owner, const wxString& title, PDDoc doc, const wchar_t* closedEvent)
        : BaseFrame(GetAcrobatFrame(), owner, title, wxDefaultPosition, wxSize(300, 200),
                    {.withToolBar = false, .withNavigation = false}),
          doc_(doc), closedEvent_(closedEvent) {}
    PDDoc GetPDDoc() override { return doc_; }
    std::string GetHelpId() override { return "ID_Test"; }
    void CloseFrame() override {
        ++closes;
        Shutdown();
        TellOwnerClosed(*this, closedEvent_);
        Destroy();
    }
    static inline int closes = 0;

private:
    PDDoc doc_;
    const wchar_t* closedEvent_;
};

constexpr ToolFrameTraits kOneFrameTraits{kToolCompare, L"TestOneClosed",
                                          "OneFrameFactory::FrameDeleted", "IDS_CMPNAME"};
constexpr ToolFrameTraits kPerDocTraits{kToolPageAssembly, L"TestPerDocClosed",
                                        "PerDocFactory::FrameDeleted", "IDS_PANAME"};

// Keeps at most one frame: the listed frames close before a new one is made.
class OneFrameFactory
    : public ToolFrameFactoryOf<OneFrameFactory, FactoryTestFrame, kOneFrameTraits> {
public:
    FactoryTestFrame* Create(PDDoc doc) {
        CloseListedFrames();
        auto* f = new FactoryTestFrame(FrameOwner(), FrameTitle(), doc, L"TestOneClosed");
        Adopt(f);
        return f;
    }
    wxWindow* CreateFrame(wxWindow*, AVDoc, PDDoc doc) override { return Create(doc); }
    static inline int deleted = 0;
    ~OneFrameFactory() override { ++deleted; }

private:
    friend class ToolFrameFactoryOf<OneFrameFactory, FactoryTestFrame, kOneFrameTraits>;
    OneFrameFactory() = default;
};

// One frame per document; frames of other documents stay.
class PerDocFactory : public ToolFrameFactoryOf<PerDocFactory, FactoryTestFrame, kPerDocTraits> {
public:
    FactoryTestFrame* Create(PDDoc doc) {
        auto* f = new FactoryTestFrame(FrameOwner(), FrameTitle(), doc, L"TestPerDocClosed");
        Adopt(f);
        return f;
    }
    wxWindow* CreateFrame(wxWindow*, AVDoc, PDDoc doc) override { return Create(doc); }

private:
    friend class ToolFrameFactoryOf<PerDocFactory, FactoryTestFrame, kPerDocTraits>;
    PerDocFactory() = default;
};

class ToolFrameFactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fptest::windowHostReady())
            GTEST_SKIP() << "no display";
        // The shell's own factories of these tools come back after the test.
        savedOne_ = GetToolFrameFactory(kToolCompare);
        savedPerDoc_ = GetToolFrameFactory(kToolPageAssembly);
        a_ = PDDocCreate();
        b_ = PDDocCreate();
        FactoryTestFrame::closes = 0;
    }
    void TearDown() override {
        if (!fptest::windowHostReady())
            return;
        for (auto* f : OneFrameFactory::Instance()->Frames())
            f->CloseFrame();
        for (auto* f : PerDocFactory::Instance()->Frames())
            f->CloseFrame();
        fptest::pumpWindows();
        OneFrameFactory::DeleteInstance();
        PerDocFactory::DeleteInstance();
        RegisterToolFrameFactory(kToolCompare, savedOne_);
        RegisterToolFrameFactory(kToolPageAssembly, savedPerDoc_);
        PDDocClose(a_);
        PDDocClose(b_);
    }
    ToolFrameFactory* savedOne_ = nullptr;
    ToolFrameFactory* savedPerDoc_ = nullptr;
    PDDoc a_ = nullptr, b_ = nullptr;
};

} // namespace

TEST_F(ToolFrameFactoryTest, AOneFrameFactoryClosesTheOpenFrameBeforeMakingANewOne) {
    OneFrameFactory* f = OneFrameFactory::Instance();
    EXPECT_EQ(GetToolFrameFactory(kToolCompare), f);
    EXPECT_FALSE(f->HasFrames());
    EXPECT_EQ(f->GetHelpId(), nullptr);
    FactoryTestFrame* first = f->Create(a_);
    EXPECT_TRUE(first->GetTitle().StartsWith("Tovanex Folioprep 2021 - "));
    EXPECT_GT(first->GetTitle().length(), std::string("Tovanex Folioprep 2021 - ").size());
    EXPECT_EQ(f->FindFrameByPDDoc(a_), first);
    EXPECT_STREQ(f->GetHelpId(), "ID_Test");
    FactoryTestFrame* second = f->Create(b_);
    fptest::pumpWindows();
    // The first frame closed without reporting back into the factory's loop.
    EXPECT_EQ(FactoryTestFrame::closes, 1);
    EXPECT_EQ(f->Frames(), std::vector<FactoryTestFrame*>{second});
    EXPECT_EQ(f->FindFrameByPDDoc(a_), nullptr);
    EXPECT_EQ(f->FindFrameByPDDoc(b_), second);
    // Its close event forgets it; the shell then sees no frame.
    second->CloseFrame();
    fptest::pumpWindows();
    EXPECT_EQ(f->FindFrameByPDDoc(b_), nullptr);
    EXPECT_FALSE(f->HasFrames());
    EXPECT_TRUE(f->Frames().empty());
}

TEST_F(ToolFrameFactoryTest, APerDocumentFactoryKeepsTheFramesOfOtherDocuments) {
    PerDocFactory* f = PerDocFactory::Instance();
    FactoryTestFrame* onA = f->Create(a_);
    FactoryTestFrame* onB = f->Create(b_);
    EXPECT_EQ(f->FindFrameByPDDoc(a_), onA);
    EXPECT_EQ(f->FindFrameByPDDoc(b_), onB);
    EXPECT_EQ(f->FindFrameByPDDoc(nullptr), nullptr);
    // Another tool's close event, and an event of another name, change nothing.
    f->Notify(L"TestOneClosed", static_cast<BaseFrame*>(onA));
    f->Notify(L"TestPerDocClosed", nullptr);
    EXPECT_EQ(f->Frames(), (std::vector<FactoryTestFrame*>{onA, onB}));
    onA->CloseFrame();
    fptest::pumpWindows();
    EXPECT_EQ(f->Frames(), std::vector<FactoryTestFrame*>{onB});
    EXPECT_EQ(f->FindFrameByPDDoc(b_), onB);
    // At unload the frames still open close and the list empties.
    f->Exit();
    fptest::pumpWindows();
    EXPECT_EQ(FactoryTestFrame::closes, 2);
    EXPECT_FALSE(f->HasFrames());
}

TEST_F(ToolFrameFactoryTest, DeletingTheSingletonTwiceDeletesOnce) {
    OneFrameFactory::Instance();
    const int before = OneFrameFactory::deleted;
    OneFrameFactory::DeleteInstance();
    EXPECT_FALSE(OneFrameFactory::HasInstance());
    EXPECT_EQ(GetToolFrameFactory(kToolCompare), nullptr);
    OneFrameFactory::DeleteInstance();
    EXPECT_EQ(OneFrameFactory::deleted, before + 1);
    // A new one comes on the next use.
    EXPECT_NE(OneFrameFactory::Instance(), nullptr);
}
