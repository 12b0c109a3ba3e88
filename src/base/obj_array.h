// Growable arrays of object pointers and of unsigned 32-bit values. They take no references.
#pragma once

#include "base/object.h"

#include <cstdint>

template <class T>
class SlotArray : public Object {
public:
    SlotArray() = default;
    ~SlotArray() override { delete[] data; }
    SlotArray(const SlotArray&) = delete;
    SlotArray& operator=(const SlotArray&) = delete;

    // Stores at `index`, first sizing the array to index + 1 slots when needed; the count grows
    // when the index is the count. Negative indices are ignored.
    void setAt(int32_t index, T value) {
        if (index < 0)
            return;
        if (index >= size)
            setSize(index + 1, -1);
        data[index] = value;
        if (index == count)
            ++count;
    }

    // n slots; a step other than -1 replaces the growth step (0 means 128).
    void setSize(int32_t n, int32_t step = -1) {
        if (step != -1)
            growBy = step;
        if (n <= 0) {
            delete[] data;
            data = nullptr;
            size = count = 0;
            return;
        }
        if (!data) {
            data = new T[n]();
            size = n;
            count = 0;
            return;
        }
        if (n <= size) {
            for (int32_t i = count; i < n; ++i)
                data[i] = T();
            size = n;
            if (count > n)
                count = n;
            return;
        }
        const int64_t s = growBy > 0 ? growBy : 128;
        int64_t newSize = int64_t(size) + s;
        if (n >= newSize)
            newSize = (int64_t(n) + s - 1) / s * s;
        T* block = new T[newSize]();
        for (int32_t i = 0; i < count; ++i)
            block[i] = data[i];
        delete[] data;
        data = block;
        size = int32_t(newSize);
    }

    // Slot value, or the zero value outside [0, size).
    T at(int32_t index) const { return index >= 0 && index < size ? data[index] : T(); }

    T* data = nullptr;
    int32_t count = 0;
    int32_t size = 0;
    int32_t growBy = 0;
};

class ObjArray : public SlotArray<Object*> {};
class ULArray : public SlotArray<uint32_t> {};
