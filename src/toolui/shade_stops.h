// The colour stops of the shading of a selected page object, as the shading strips of the
// object panels edit them: a working list of stops (position 0 to 1, colour values in the
// shading's colour space) with the rules of finding, inserting, moving and deleting stops. The
// shading side (whether there is an editable one, reading its stops, writing them back,
// converting its colour values for display) belongs to the object-editing settings model,
// which derives from this class.
#pragma once

#include <vector>

struct ShadeStop {
    double position = 0;
    std::vector<double> values;
};

class ShadeStopModel {
public:
    // Nearer than this a position counts as the stop's; closer than it no two stops may be.
    static constexpr double kStopReach = 0.02;

    virtual ~ShadeStopModel() = default;

    // The selected object has a shading whose stops may be edited.
    virtual bool HasEditableShade() const = 0;
    // Reads the shading's stops into the working list; true when there are any.
    virtual bool LoadStops() = 0;
    // Writes the working list back into the shading (and refreshes what shows it).
    virtual void ApplyStops() = 0;
    // Colour values of the shading's colour space as RGB fractions for display.
    virtual void ColorValueToRGB(const std::vector<double>& values, double rgb[3]) const = 0;

    const std::vector<ShadeStop>& stops() const { return stops_; }
    int stopCount() const { return static_cast<int>(stops_.size()); }

    // The shading's colour at a position, interpolated linearly between its neighbouring stops
    // (the end stops' colours beyond them); empty without stops.
    std::vector<double> GetStopColor(double position) const;
    // The stop at exactly that position takes the colour, or a new stop is inserted in order.
    void SetStopColor(double position, const std::vector<double>& values);
    // The stop nearest to the position within kStopReach (a position beyond the first or last
    // stop counts as that stop's; between two equally near stops the lower one); -1 when none
    // or with fewer than two stops.
    int FindStopAt(double position) const;
    // Moves an inner stop, held kStopReach away from both neighbours, or onto their midpoint
    // when they are closer than twice that; false for the first, the last or no stop.
    bool MoveStop(int index, double position);
    // Removes an inner stop; false for the first, the last or no stop.
    bool DeleteStop(int index);

protected:
    std::vector<ShadeStop> stops_;
};
