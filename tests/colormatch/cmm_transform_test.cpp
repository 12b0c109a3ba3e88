// Transforms of a run: one per source space, object class and intent, chosen from the set's
// profiles, intents and black point compensation; the record makes the colour handle's
// transform. Oracle: lcms2's transicc.
#include <gtest/gtest.h>

#include <functional>

#include "color/cmm_hdl.h"
#include "colormatch/cmm_hdl_id.h"
#include "colormatch/cmm_test_support.h"

using namespace costest;
using namespace doctest;
using namespace cmmtest;

namespace {

// A CMYK profile other than the fogra() target, so a CMYK conversion has two different ends. With
// one profile at both ends the record makes no transform at all.
const std::string kPressCMYK = gsProfile("ps_cmyk.icc");

// The colour of one transform against transicc's, within one 8-bit step.
void expectTransicc(CMMPage& page, int transform, const std::vector<double>& in,
                    const std::vector<double>& want) {
    // A refused request comes back as -1, and the assertion keeps it from being used as a
    // transform index. It returns from this helper only, so the calling check goes on with its
    // next statement.
    ASSERT_GE(transform, 0);
    ASSERT_FALSE(want.empty()) << "transicc gave nothing";
    // Both buffers have room for the largest space whatever the transform takes. Entries past the
    // given colour stay 0, and the colour must not be longer than kMaxComponents.
    double source[PDFCSpace::kMaxComponents] = {}, out[PDFCSpace::kMaxComponents] = {};
    std::copy(in.begin(), in.end(), source);
    ASSERT_TRUE(page.convertColor(transform, source, out));
    // The expected colour sets how many components are compared, so out may hold more. The
    // tolerance is about 0.0045: for an expected 0.5, results from about 0.4955 to 0.5045 pass.
    for (size_t k = 0; k < want.size(); ++k)
        EXPECT_NEAR(out[k], want[k], 1.0 / 255 + 0.0006) << "component " << k;
}

} // namespace

// Which requests get a transform, which share one, and with which intent it converts.
TEST(CMMTransforms, FindTransformFollowsTheSet) {
    bindHost();
    struct Case {
        const char* label;
        std::function<void(CmmPara&)> set;
        std::function<void(CMMPage&)> check;
    };
    // The check lambdas hold these spaces, and the colours below, by reference, so they are
    // declared ahead of the table and outlive each call.
    PDFCSpace cmyk(PDFCSpace::kDeviceCMYK), rgb(PDFCSpace::kDeviceRGB);
    const std::vector<double> blue{0.1, 0.2, 0.9}, press{0.2, 0.4, 0.6, 0.1};
    const Case cases[] = {
        {"CMYK into CMYK only with the CMYK-to-CMYK flag",
         [](CmmPara& p) {
             // Only the source side is set. The target stays the one Engine brings, which the
             // expectations take as fogra().
             p.setProfile(kPressCMYK.c_str(), nullptr, CmmPara::kCMYKGraphic,
                          CmmPara::ProfileCheck::None);
         },
         [&](CMMPage& page) {
             // The refused request comes first, so the success after it also shows that a refusal
             // does not block a later request for the same space, class and intent.
             EXPECT_EQ(page.findTransform(cmyk, 1, CMMPage::kForGraphics, CMMPage::kCreate, nullptr,
                                          CMMPage::kKeepCMYK),
                       -1);
             expectTransicc(page,
                            page.findTransform(cmyk, 1, CMMPage::kForGraphics, CMMPage::kCreate,
                                               nullptr, CMMPage::kCMYKToCMYK),
                            press, transicc(kPressCMYK, fogra(), 1, press, true));
         }},
        {"CMYK into an RGB target without the flag",
         [](CmmPara& p) {
             p.setProfile(kPressCMYK.c_str(), nullptr, CmmPara::kCMYKGraphic,
                          CmmPara::ProfileCheck::None);
             p.setProfile(kSRGB, nullptr, CmmPara::kOutput, CmmPara::ProfileCheck::None);
         },
         [&](CMMPage& page) {
             // The kKeepCMYK flag that gave -1 in the case above does not stop this request,
             // because the target is now RGB.
             expectTransicc(
                 page,
                 page.findTransform(cmyk, 1, CMMPage::kForGraphics, CMMPage::kCreate, nullptr,
                                    CMMPage::kKeepCMYK),
                 press, transiccAs(kPressCMYK, IccForm::Percent, kSRGB, IccForm::Bytes, 1, press));
         }},
        {"images and graphics alike share one transform", [](CmmPara& p) { p.intent.fill(1); },
         [&](CMMPage& page) {
             const int image = page.findTransform(rgb, 1, CMMPage::kForImage, CMMPage::kCreate,
                                                  nullptr, CMMPage::kKeepCMYK);
             EXPECT_GE(image, 0);
             // kCreate is passed again although a match exists. Getting the same index shows that
             // the search comes before the creation.
             EXPECT_EQ(page.findTransform(rgb, 1, CMMPage::kForGraphics, CMMPage::kCreate, nullptr,
                                          CMMPage::kKeepCMYK),
                       image);
         }},
        {"different intents make two",
         [](CmmPara& p) {
             p.intent.fill(1);
             // Slot kKindRGB serves RGB images and kKindRGB + 1 RGB graphics. With 2 here and 1
             // from the fill, the image request converts with intent 2 and the graphics request
             // with 1, though both ask for 1.
             p.intent[CmmPara::kKindRGB] = 2;
         },
         [&](CMMPage& page) {
             const int image = page.findTransform(rgb, 1, CMMPage::kForImage, CMMPage::kCreate,
                                                  nullptr, CMMPage::kKeepCMYK);
             const int graphic = page.findTransform(rgb, 1, CMMPage::kForGraphics, CMMPage::kCreate,
                                                    nullptr, CMMPage::kKeepCMYK);
             EXPECT_GE(image, 0);
             EXPECT_GE(graphic, 0);
             EXPECT_NE(image, graphic);
             // Two different indices would also come out with the intents swapped, so the colour
             // of each is compared with its own intent.
             expectTransicc(page, image, blue, transicc(kSRGB, fogra(), 2, blue));
             expectTransicc(page, graphic, blue, transicc(kSRGB, fogra(), 1, blue));
         }},
        {"the document's intent, then the default",
         [](CmmPara& p) {
             // A 4 in the set leaves the choice to the intent of the request, and a 4 there as
             // well falls to defaultIntent. A request with 2 converts with 2, a request with 4
             // converts with 0.
             p.intent.fill(4);
             p.defaultIntent = 0;
         },
         [&](CMMPage& page) {
             expectTransicc(page,
                            page.findTransform(rgb, 2, CMMPage::kForGraphics, CMMPage::kCreate,
                                               nullptr, CMMPage::kKeepCMYK),
                            blue, transicc(kSRGB, fogra(), 2, blue));
             // The page already holds the transform with intent 2 from the call above, and this
             // request must not be matched to it.
             expectTransicc(page,
                            page.findTransform(rgb, 4, CMMPage::kForGraphics, CMMPage::kCreate,
                                               nullptr, CMMPage::kKeepCMYK),
                            blue, transicc(kSRGB, fogra(), 0, blue));
         }},
        {"black point compensation",
         [](CmmPara& p) {
             p.intent.fill(1);
             p.bpc[CmmPara::kKindRGB + 1] = true;
         },
         [&](CMMPage& page) {
             // Black point compensation shows most near black. A lighter colour could stay within
             // the tolerance even if the compensation were not applied.
             const std::vector<double> dark{0.02, 0.03, 0.05};
             expectTransicc(page,
                            page.findTransform(rgb, 1, CMMPage::kForGraphics, CMMPage::kCreate,
                                               nullptr, CMMPage::kKeepCMYK),
                            dark, transicc(kSRGB, fogra(), 1, dark, false, true));
         }},
        {"a disabled kind is not converted",
         [](CmmPara& p) { p.intent[CmmPara::kKindRGB + 1] = 9; },
         [&](CMMPage& page) {
             // Unlike 4, a 9 in the slot does not fall back to the request's intent: 1 is asked
             // for with kCreate, and there is still no transform.
             EXPECT_EQ(page.findTransform(rgb, 1, CMMPage::kForGraphics, CMMPage::kCreate, nullptr,
                                          CMMPage::kKeepCMYK),
                       -1);
         }},
        {"no creation without a match", [](CmmPara&) {},
         [&](CMMPage& page) {
             // Nothing was requested on this page before, so -1 also shows that prepareRun made no
             // such transform in advance.
             EXPECT_EQ(page.findTransform(rgb, 1, CMMPage::kForGraphics, CMMPage::kFindOnly,
                                          nullptr, CMMPage::kKeepCMYK),
                       -1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case has its own engine and page, so neither parameters nor transforms carry over.
        // The set has to be complete before prepareRun receives it.
        Engine e;
        c.set(e.para);
        CMMPage page(&e.tool, e.dir.path().c_str(), &e.info, nullptr, nullptr);
        ASSERT_TRUE(page.prepareRun(&e.para, 0, 0, nullptr)) << messages(e.info);
        c.check(page);
    }
}

// The record: no transform from a profile into itself unless a Lab profile comes between;
// gray as CMYK compares as DeviceCMYK; unreadable calibrations and profiles are reported.
TEST(CMMTransforms, RecordsMakeTheHandlesTransform) {
    bindHost();
    fptest::TempDir dir;
    AnyInfo info;
    // One handle serves all the records below, which get it as a plain pointer. It is declared
    // before them and so outlives them.
    auto cmm = ObjRef<CMM_Hdl>::adopt(new CMM_Hdl(&info, dir.path().c_str()));
    PDFCSpace cmyk(PDFCSpace::kDeviceCMYK), gray(PDFCSpace::kDeviceGray);
    const std::string target = fogra();
    {
        CMM_Hdl_ID same(&info, cmyk, cmyk, 1, CMM_Hdl_ID::kGraphics, false, target.c_str(),
                        target.c_str(), cmm.get(), 0, false, nullptr);
        EXPECT_EQ(same.transform(), -1);
        CMM_Hdl_ID empty(&info, cmyk, cmyk, 1, CMM_Hdl_ID::kGraphics, false, target.c_str(),
                         target.c_str(), cmm.get(), 0, false, "");
        EXPECT_EQ(empty.transform(), -1);
        // Both ends are the same profile again, but the Lab profile between them makes this a real
        // conversion, so a transform is expected.
        CMM_Hdl_ID throughLab(&info, cmyk, cmyk, 1, CMM_Hdl_ID::kGraphics, false, target.c_str(),
                              target.c_str(), cmm.get(), 0, false, gsProfile("lab.icc").c_str());
        EXPECT_GE(throughLab.transform(), 0) << messages(info);
    }
    {
        // The true near the end makes the gray space count as CMYK. The source profile is
        // therefore a CMYK one, and colours go in as four values with the gray in K.
        CMM_Hdl_ID viaCMYK(&info, gray, cmyk, 1, CMM_Hdl_ID::kImages, false, kPressCMYK.c_str(),
                           target.c_str(), cmm.get(), 0, true, nullptr);
        EXPECT_EQ(viaCMYK.space().kind(), PDFCSpace::kDeviceCMYK);
        EXPECT_EQ(viaCMYK.space().components(), 4);
        EXPECT_GE(viaCMYK.transform(), 0);
        // A gray K through the CMYK profile is that CMYK's colour.
        double in[4] = {0, 0, 0, 0.6}, out[4] = {};
        // Success is 0 here, unlike convertColor of the page, which returns true.
        ASSERT_EQ(cmm->transformColor(viaCMYK.transform(), in, out), 0);
        const auto want = transicc(kPressCMYK, target, 1, {0, 0, 0, 0.6}, true);
        // The loop below indexes want up to 3, so an empty or short oracle result has to stop the
        // test first.
        ASSERT_EQ(want.size(), 4u);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(out[k], want[k], 1.0 / 255 + 0.0006) << k;
    }
    struct Bad {
        const char* label;
        const char* family;
        int warning;
    };
    // Each space must give two messages: error 201, the same for both, and the warning listed
    // here.
    const Bad bad[] = {{"CalGray without parameters", "CalGray", 92},
                       {"ICCBased without a profile", "ICCBased", 91}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.label);
        TestDoc doc(1);
        CosDoc c = doc.cos();
        CosObj array = CosNewArray(c, false, 2);
        CosArrayPut(array, 0, name(c, b.family));
        // A CalGray without its white point; an ICC stream without profile data.
        CosObj params = dict(c);
        CosDictPutKeyString(params, "N", integer(c, 3));
        // The family is a plain character pointer, so one side becomes a std::string to compare
        // the text and not the addresses. The CalGray case gets an empty dictionary, and params
        // goes only into the ICC stream.
        CosArrayPut(array, 1, b.family == std::string("CalGray") ? dict(c) : stream(c, "", params));
        PDFCSpace space(ASAtomNull, array);
        // The space must still be recognised as its family, so that the failure below comes from
        // making the record.
        ASSERT_EQ(space.kind(), b.family == std::string("CalGray") ? PDFCSpace::kCalGray
                                                                   : PDFCSpace::kICCBased);
        // A separate message list for each case keeps the messages of one from satisfying the
        // other.
        AnyInfo messagesOf;
        CMM_Hdl_ID record(&messagesOf, space, cmyk, 1, CMM_Hdl_ID::kGraphics, false, nullptr,
                          target.c_str(), cmm.get(), 0, false, nullptr);
        EXPECT_EQ(record.transform(), -1);
        bool resource = false, failed = false;
        // The two messages may stand anywhere in the list and among others, but code and severity
        // have to match in the same message.
        for (int i = 0; i < messagesOf.count(); ++i) {
            int severity = 0;
            uint16_t code = 0;
            messagesOf.getMessage(i, &severity, &code);
            resource = resource || (code == 201 && severity == kInfoError);
            failed = failed || (code == b.warning && severity == kInfoWarning);
        }
        EXPECT_TRUE(resource) << messages(messagesOf);
        EXPECT_TRUE(failed) << messages(messagesOf);
    }
}
