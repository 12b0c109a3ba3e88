// Generated ICC profiles of the calibrated PDF colour spaces: a gray input profile for CalGray,
// an RGB display profile for CalRGB and a Lab colour-space profile (with lookup tables adapted
// between the space's white point and D50) for Lab. The colour handle writes one, builds a card
// from it and deletes it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/object.h"
#include "color/cie_defaults.h"

class ICCProfile;
class Status;

class GenICCProfile : public Object {
public:
    // The folder holds temporary profiles; a path, when given, is the file to write.
    GenICCProfile(const char* folder, const char* path);
    // A profile whose writing failed is deleted.
    ~GenICCProfile() override;

    // Creates a new empty file "Generic<kind>XXXXXX.icm" in the folder, exclusively, and takes
    // it as the path (none when that fails).
    void makeTempName(const char* kind);
    // False when there is no path.
    bool takePath(std::string& out) const;
    // Failures are left in st (a write failure also deletes the file at destruction).
    void writeGrayProfile(Status& st, const CalGrayParams& p);
    void writeRGBProfile(Status& st, const CalRGBParams& p);
    void writeLabProfile(Status& st, const LabParams& p);

    bool failed() const { return failed_; }

    // The fixed texts of generated profiles.
    static constexpr const char* kDescriptionPrefix = "Generic ColorSpace Profile: ";
    static constexpr const char* kApplication = "Orvalenta";
    static constexpr const char* kVersion = "V2.0.2";
    static constexpr const char* kCreator = "Folioprep Pre-Press"; // 19 characters

private:
    void writeWith(Status& st, const char* kind, uint32_t deviceClass, uint32_t colorSpace,
                   uint32_t pcs, const std::function<void(ICCProfile&)>& addTags);

    std::string folder_;
    std::string path_;
    bool failed_ = false;
};

// 3 x 3 matrices, row by row.
bool invertMatrix3(const double m[9], double out[9]);
double cofactor3(const double m[9], int row, int col);
double determinant3(const double m[9]);
void multiplyMatrix3(const double left[9], const double right[9], double out[9]);
void transposeMatrix3(const double m[9], double out[9]);
void multiplyMatrixVector3(const double m[9], const double v[3], double out[3]);
void copyMatrix3(const double m[9], double out[9]);
// Primaries (rows: X, Y, Z of red, green, blue) scaled so that they sum to the white point.
bool scalePrimariesToWhite(const double primaries[9], const double white[3], double out[9]);
// The chromatic adaptation from D50 to the white point or from it to D50: the von Kries cone
// matrix, or Bradford's when "cmmBFMon.cfg" exists in the user's own
// folder of the temporary folder (DBG::userTempFolder).
enum class Adaptation : bool { FromD50, ToD50 };
bool makeAdaptationMatrix(const double white[3], double out[9], Adaptation direction);
// The CalRGB primaries adapted to D50 for the profile's colorant tags.
void adaptPrimaries(const double primaries[9], double out[9], const CalRGBParams& p);
