// The renderer (RIP) parameters of a job ticket as plain value records: the JDF resources
// FontPolicy, RenderingParams, ImageSetterParams, InterpretingParams, ColorCorrectionParams,
// ColorantControl, ColorSpaceConversionParams, TransferFunctionControl,
// AutomatedOverPrintParams, ScreeningParams and TrappingDetails with the "KVX:" extensions.
//
// Conventions of all imposition records: value types without a common base, copies are deep
// (a copy shares nothing with its source), texts are wide, lengths are PDF points. A
// tri-state holds a JDF boolean: 0 not given, 1 true, 2 false; -1 means "not set". Fields
// described only by type are carried, defaulted and copied; the readers and writers that fill
// them give their use. Every parameter record starts with `present` (set once the resource was
// read; a part read once is not overwritten) and `partitioned` (the resource has PartIDKeys).
//
// Names of the colorant-control readers' terms: ColorantOrderRec is SeparationSpecRec (valid
// its set flag), PoolColorRec is ColorRec (flag its set flag, vDeviceNColors its deviceNColors),
// colorantParams, colorantOrder, colorPool and colorantAliases of the ColorantControlRec are
// vColorantParams, vColorantOrderSeparationSpecs, ColorPool and vColorantAliases, and hasColors
// of the ColorPoolRec is flag. NamedStringList keeps its members in values.
//
// Names of the renderer readers' terms: FontPolicyRec, ImageSetterParamsRec and the parts of
// RendererParamsRec stand for the font-policy and image-setter records and the ...Values
// members; the set flags of entries read are valid (ColorSpaceConversionOpRec,
// TransferCurveSetRec), set (ScreenSelectorRec) and flag (TrapRegionRec,
// ColorantZoneDetailsRec, whose kind is spareText); the FileSpec's ResourceUsage and URL are
// resourceUsage and fileUrl; the lists are v<Name> (vOperations, vScreenSelectors,
// vTransferCurveSets with their vCurves, vTrappingOrder, vTrapRegions,
// vColorantZoneDetails, vReferenceFontDirectories); pairs and boxes are arrays
// (objectResolution, scalingOrigin, minMaxFlatness, absoluteExposingWindow, burnOutArea,
// resolution, sourceFrequency); deviceTypePresent is deviceTypeGiven, acrEnableMTR enableMTR,
// acrIgnoreSuppressableErrors ignoreSuppressableErrors, the trapping details' own
// trappingParams DefaultTrapping and a region's trappingParams Trapping; the transfer
// function's calibration records are Linearization, ProcessCalibration, PCACalibration and
// CalibrationSelection, whose group, defaultRecord, policy and the like carry the element's
// name in front (linearizationGroup, processCalibrationPolicy), and a curve's values are curve.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "infra/os_path.h"

// A name with a list of texts (the colorant aliases: the replacement colorant name with the
// names of its SeparationSpec entries).
struct NamedStringList {
    std::wstring name;
    std::vector<std::wstring> values;
};

// A text with two lists of texts.
struct NamedTextLists {
    std::wstring name;
    std::vector<std::wstring> first;
    std::vector<std::wstring> second;
    bool operator==(const NamedTextLists&) const = default;
};

// A list entry of numbers whose meaning the reader and writer fix.
using PlainValues = std::vector<double>;

struct FontPolicyRec {
    uint8_t present = 0;
    uint8_t partitioned = 0;
    std::wstring preferredFont;
    int32_t useDefaultFont = 0;   // tri-state
    int32_t useFontEmulation = 0; // tri-state
    // The URL of each KVX:ReferenceFontDirectory element.
    std::vector<std::wstring> vReferenceFontDirectories;
};

struct RenderingParamsRec {
    uint8_t present = 0;
    uint8_t partitioned = 0;
    int32_t enableMTR = 0; // tri-state, ADBE:ACREnableMTR
    double objectResolution[2] = {-1, -1};
    int32_t colorantDepth = -1;
    std::wstring paperName; // KVX:PaperName
    std::wstring spareText;
    int32_t bandWidth = -1;
    int32_t bandHeight = -1;
    int32_t bandOrdering = 0; // 1 BandMajor, 2 ColorMajor
    int32_t frame = 0;        // tri-state, ADBE:Frame
    int32_t interleaved = 0;  // tri-state
};

struct ImageSetterParamsRec {
    uint8_t present = 0;
    uint8_t partitioned = 0;
    // KVX:AbsolutePrintExposingWindow, read only together with BurnOutArea.
    double absoluteExposingWindow[4] = {0, 0, 0, 0};
    double burnOutArea[2] = {-1, -1};
    int32_t centerAcross = 0; // 1 None, 2 FeedDirection, 3 MediaWidth, 4 Both
    int32_t cutMedia = 0;     // tri-state
    int32_t mirrorAround = 0;
    int32_t polarity = 0; // 1 Positive, 2 Negative
    int32_t punch = 0;    // tri-state
    std::wstring punchType;
    double rollCut = -1;
};

struct InterpretingParamsRec {
    uint8_t present = 0;
    uint8_t partitioned = 0;
    int32_t addTrimBoxLines = 0; // tri-state
    double objectResolution[2] = {-1, -1};
    double scalingOrigin[2] = {-1, -1};
    std::wstring flatnessPolicy;
    double minMaxFlatness[2] = {-1, -1}; // read only with the flatness policy "Repair"
    std::wstring hairlinePolicy;
    double minLineWidth = -1;               // read only with the hairline policy "Repair"
    int32_t ignorePDLPageBlendSpace = 0;    // tri-state
    int32_t ignorePDLAllBlendSpaces = 0;    // tri-state
    int32_t ignoreSuppressableErrors = 0;   // tri-state
    int32_t suppressPageRotatedWarning = 0; // tri-state
    int32_t mirrorAround = 0;
    int32_t polarity = 0;
    int32_t printQuality = 0;       // 1 High, 2 Normal, 3 Draft, 0 other
    int32_t overprintEmulation = 0; // tri-state
};

// From the first ColorCorrectionOp of the ColorCorrectionParams.
struct AbstractProfileRec {
    AbstractProfileRec();

    uint8_t present = 0; // set when at least one adjustment is given
    double adjustLightness = 0;
    double adjustContrast = 0;
    double adjustHue = 0;
    double adjustSaturation = 0;
    double adjustCyanRed = 0;
    double adjustMagentaGreen = 0;
    double adjustYellowBlue = 0;
    // Where the abstract profile built from the adjustments is written: "AbstractProfile.icc"
    // in the process's private temporary folder (made once, owner-only, removed at exit), so
    // no other user can put a file or link of that name in its way.
    OSPath profilePath;
};

struct AutomatedOverprintRec {
    uint8_t present = 0;
    double lineArtBlackLevel = -1;
    int32_t overPrintBlackLineArt = 0; // tri-state
    double textBlackLevel = -1;
    int32_t overPrintBlackText = 0; // tri-state
    int32_t textSizeThreshold = -1;
};

struct SeparationSpecRec {
    uint8_t valid = 0; // 1 once read
    std::wstring name;
    int32_t existent = 0; // "fx:Existent"
    std::wstring specialColorMode;
    uint8_t binarization = 0;
    uint8_t invert = 0;
    double binarizationInkLevel = 0;
};

// One colorant with its values, as the colour-pool reader and the colorant-control writer
// exchange it: a DeviceNColor of a pool colour (number 1 once read, its Name and ColorList).
struct ProcessColorRec {
    int32_t number = 0;
    std::wstring colorantName;
    PlainValues values;
};

// One Color of the ColorPool. A number of -1 was not given; the codes are 0 when not given.
struct ColorRec {
    uint8_t flag = 0;
    std::wstring name;
    std::wstring rawName;
    std::wstring colorName; // a JDF named colour, "Unknown" for any other text
    double cmyk[4] = {-1, -1, -1, -1};
    double lab[3] = {-1, -1, -1};
    int32_t colorType = 0; // 1 DieLine, 2 Normal, 3 Transparent, 4 Opaque, 5 OpaqueIgnore
    std::vector<ProcessColorRec> vDeviceNColors;
    std::wstring overPrint; // KVX:OverPrint, as written
    // 1 UsePDLValues, 2 UseLocalPrinterValues, 3 UseProcessColorValues.
    int32_t mappingSelection = 0;
    double neutralDensity = -1;
    int32_t spareInt = 0;
    std::wstring calibrateAs; // KVX:CalibrateAs
};

struct ColorPoolRec {
    uint8_t flag = 0; // the colour list is not empty after reading
    std::wstring colorantSetName;
    std::vector<ColorRec> vColors;
};

struct ColorantControlRec {
    uint8_t present = 0;
    uint8_t partitioned = 0;
    std::wstring processColorModel; // "DeviceCMYK", ...
    int32_t forceSeparations = 0;   // tri-state
    std::vector<SeparationSpecRec> vColorantParams;
    // The colorants to be put out, in output order.
    std::vector<SeparationSpecRec> vColorantOrderSeparationSpecs;
    ColorPoolRec ColorPool;
    // One entry per ColorantAlias: the ReplacementColorantName with its SeparationSpec names.
    std::vector<NamedStringList> vColorantAliases;
};

struct ColorSpaceConversionOpRec {
    uint8_t valid = 0;
    // 1 Convert, 2 Tag, 3 Untag, 4 Retag, 5 ConvertIgnore (any other value is stored as 2).
    int32_t operation = 0;
    int32_t spareInt = 0;
    int32_t preserveBlack = 0; // tri-state
    // 1 ColorSpaceDependent, 2 Perceptual, 3 Saturation, 4 RelativeColorimetric,
    // 5 AbsoluteColorimetric (any other value is stored as 1).
    int32_t renderingIntent = 0;
    int32_t rgbGray2Black = 0; // tri-state
    double rgbGray2BlackThreshold = -1;
    // 1 All, 2 ImagePhotographic, 3 ImageScreenShot, 4 Text, 5 LineArt, 6 SmoothShades.
    std::vector<int32_t> vSourceObjects;
    // 7 DevIndep, 8 RGB, 9 Gray, 11 ICCCMYK, 14 ICCRGB; any other value is stored as 5 (CMYK).
    int32_t sourceCS = 0;
    std::wstring spareText;
    int32_t blackPointCompensation = 0; // tri-state
    std::wstring preserveBlackMode;
    int32_t preserveCMY = 0; // tri-state
    std::wstring preserveCMYMode;
    int32_t preserveCMYSecondaries = 0; // tri-state
    std::wstring replaceSourceColor;
    std::wstring replacementColor;
    int32_t matchBlackObjects = 0; // tri-state
    std::wstring resourceUsage;
    std::wstring fileUrl;
};

struct ColorSpaceConversionRec {
    uint8_t present = 0;
    uint8_t partitioned = 0;
    std::wstring colorManagementSystem;
    // KVX:SpotColorInks: 1 "FromFile" or "FromPDF", 2 "FromJob", 0 absent or other.
    int32_t spotColorInks = 0;
    int32_t spotColorMapping = 0; // KVX:SpotColorMapping: 1 "MapAll", 2 "MapAllButJob"
    std::vector<ColorSpaceConversionOpRec> vOperations;
    std::wstring resourceUsage;
    std::wstring fileUrl;
};

struct LinearizationRec {
    uint8_t present = 0;
    std::wstring linearizationGroup;
    std::wstring linearizationDefaultRecord;
    std::wstring linearizationPolicy;
    std::wstring linearizationGroupFile;
    std::wstring plateName;
};

struct ProcessCalibrationRec {
    uint8_t present = 0;
    std::wstring processCalibrationGroup;
    std::wstring processCalibrationGroupFile;
    std::wstring colorUsedForUnknownColors;
    std::wstring processCalibrationDefaultRecord;
    std::wstring processCalibrationDefaultRecordForSpotColors;
    std::wstring inkSetName;
    std::wstring inkSetUniqueName;
    std::wstring processCalibrationPolicy;
    std::wstring paperName;
    std::wstring paperUniqueName;
    std::wstring plateName;
    std::wstring pressName;
    std::wstring pressUniqueName;
    std::wstring processStandardName;
    std::wstring processStandardUniqueName;
    int32_t useStandardInkSetForSpotColors = 0; // tri-state
    int32_t spareInt = 0;
};

struct PCACalibrationRec {
    uint8_t present = 0;
    std::wstring calibrationFile; // KVX:PCACalibrationFile
    std::wstring spareText;
};

struct CalibrationSelectionRec {
    uint8_t present = 0;
    std::wstring category;
    int32_t negativePrint = 0; // tri-state
    std::wstring recorderName;
    double resolution[2] = {-1, -1};
};

// One TransferCurve of a set: its separation and its values.
struct TransferCurveRec {
    std::wstring separation;
    PlainValues curve;
};

struct TransferCurveSetRec {
    uint8_t valid = 0;
    std::wstring name;
    double ctm[6] = {1, 0, 0, 1, 0, 0};
    std::vector<TransferCurveRec> vCurves;
};

struct TransferFunctionRec {
    uint8_t present = 0;
    uint8_t partitioned = 0;
    // The JDF value 1 to 3; 1 when the attribute is absent, 0 for any other value.
    int32_t transferFunctionSource = 0;
    LinearizationRec Linearization;
    ProcessCalibrationRec ProcessCalibration;
    PCACalibrationRec PCACalibration;
    CalibrationSelectionRec CalibrationSelection;
    uint8_t spareFlags[2] = {0, 0};
    std::vector<TransferCurveSetRec> vTransferCurveSets;
};

// Every attribute is followed by its settings policy: 0 BestEffort, 1 MustHonor,
// 2 OperatorIntervention, -1 when no policy applies. Numbers are -1 when not given.
struct ScreenSelectorRec {
    int32_t set = 0; // 1 for every selector read
    double angle = -1;
    int32_t anglePolicy = -1;
    std::wstring angleMap;
    int32_t angleMapPolicy = -1;
    double dotSize = -1;
    int32_t dotSizePolicy = -1;
    double frequency = -1;
    int32_t frequencyPolicy = -1;
    double minDotSize = -1; // KVX:MinDotSize
    double maxDotSize = -1; // KVX:MaxDotSize
    double spareDoubles[2] = {-1, -1};
    int32_t spareInt2 = 0;
    std::wstring screeningFamily;
    int32_t screeningFamilyPolicy = -1;
    int32_t screeningType = 0; // the JDF value 1 to 6, 0 otherwise
    int32_t screeningTypePolicy = -1;
    std::wstring separation; // "All" when a selector read has no Separation
    int32_t separationPolicy = -1;
    // "All", "ImagePhotographic", "ImageScreenShot", "LineArt", "SmoothShades", "Text".
    std::vector<std::wstring> vSourceObjects;
    int32_t sourceObjectsPolicy = -1;
    std::wstring spotFunction;
    int32_t spotFunctionPolicy = -1;
    double sourceFrequency[2] = {-1, -1}; // range minimum and maximum
    int32_t sourceFrequencyPolicy = -1;
};

struct ScreeningParamsRec {
    uint8_t present = 0;
    uint8_t partitioned = 0;
    uint8_t deviceTypeGiven = 0;
    std::wstring deviceType;
    double maximumAreaCoverage = -1;
    int32_t optimizeStepAndRepeat = 0;
    int32_t screenAlignment = 0; // 1 "ScreenAlignedToPage", 2 any other value
    int32_t origin = 0;          // 2 once the resource is read
    std::wstring objectScreeningPolicy;
    int32_t trackHalftoneInsideAtomicRegion = -1;
    std::wstring frequencyOrigin;
    int32_t abortJobWhenScreenMatchingFails = 0; // tri-state
    std::wstring filterTableDirectory;
    int32_t ignoreSourceFrequency = 0; // tri-state
    std::vector<ScreenSelectorRec> vScreenSelectors;
};

struct ColorantZoneDetailsRec {
    uint8_t flag = 0; // 1 for every entry read
    double stepLimit = -1;
    double trapColorScaling = -1;
    std::wstring colorant;
    std::wstring spareText; // the kind: "Normal" for every entry read
};

struct TrappingParamsRec {
    uint8_t present = 0;
    double blackColorLimit = -1;
    double blackDensityLimit = -1;
    double blackWidth = -1;
    int32_t enabled = 0; // tri-state
    std::wstring halftoneName;
    int32_t imageInternalTrapping = 0; // tri-state
    int32_t imageResolution = -1;
    int32_t imageMaskTrapping = 0;     // tri-state
    int32_t imageToImageTrapping = 0;  // tri-state
    int32_t imageToObjectTrapping = 0; // tri-state
    int32_t imageTrapPlacement = 0;    // 1 Center, 2 Choke, 3 Normal, 4 Spread, 0 otherwise
    double imageTrapWidth = -1;
    double minimumBlackWidth = -1;
    double slidingTrapLimit = -1;
    double stepLimit = -1;
    double trapColorScaling = -1;
    std::wstring trapEndStyle;
    std::wstring trapJoinStyle;
    double trapWidth = -1;
    std::vector<ColorantZoneDetailsRec> vColorantZoneDetails;
};

struct TrapRegionRec {
    uint8_t flag = 0;
    // The ranges of Pages as pairs first, last (a single page n gives n, n), one after another.
    PlainValues pages;
    std::wstring trapZone;
    TrappingParamsRec Trapping;
};

struct TrappingDetailsRec {
    uint8_t present = 0;
    uint8_t partitioned = 0;
    TrappingParamsRec DefaultTrapping;
    int32_t ignoreFileParams = 0; // tri-state
    int32_t trapping = 0;         // tri-state
    int32_t trappingType = -1;
    std::vector<std::wstring> vTrappingOrder; // the Name of each SeparationSpec of TrappingOrder
    std::vector<TrapRegionRec> vTrapRegions;
};

struct RendererParamsRec {
    // The process types of the JDF node (its Types list, or its Type).
    std::vector<std::wstring> vProcessTypes;
    std::wstring spoolDirectory; // KVX:SpoolDirectory of the node
    FontPolicyRec FontPolicy;
    RenderingParamsRec Rendering;
    ImageSetterParamsRec ImageSetter;
    InterpretingParamsRec Interpreting;
    AbstractProfileRec AbstractProfile;
    ColorantControlRec ColorantControl;
    ColorSpaceConversionRec ColorSpaceConversion;
    TransferFunctionRec TransferFunction;
    AutomatedOverprintRec AutomatedOverprint;
    ScreeningParamsRec Screening;          // the ScreeningParams of usage "Screening"
    ScreeningParamsRec ContoneCalibration; // the ScreeningParams of usage "ContoneCalibration"
    TrappingDetailsRec Trapping;
};

// The process's private temporary folder of the job-ticket code: created owner-only under the
// temporary folder on first use (mkdtemp), with a trailing "/", removed with its files when the
// process ends or removeJobTicketPrivateFolder is called. Empty when it cannot be created.
OSPath jobTicketPrivateFolder();
// Removes the folder with its files now, when this process made it (a forked child leaves its
// parent's); the next jobTicketPrivateFolder makes a new one.
void removeJobTicketPrivateFolder();
