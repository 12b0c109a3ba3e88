/*
 * Checks reference counting: an Object starts with one reference, Release destroys it at zero, and
 * ObjRef keeps the count in step through copies and moves.
 */
#include "base/object.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Counts destructions in an int outside the object, so the count can still be read after the
// object is gone.
struct Probe : Object {
    explicit Probe(int* deaths) : deaths_(deaths) {}
    ~Probe() override { ++*deaths_; }
    int* deaths_;
};

} // namespace

TEST(Object, StartsWithOneReferenceAndReportsDefaults) {
    Object o;
    EXPECT_EQ(o._refCount, 1);
    EXPECT_STREQ(o.version(), "00.001");
    int size = 0;
    EXPECT_EQ(&o.classSize(size), &size);
    EXPECT_EQ(size, 8);
    std::ostringstream out;
    o.dump(out);
    EXPECT_NE(out.str().find("Object = 0x"), std::string::npos);
    EXPECT_NE(out.str().find("  _refCount= 1\n"), std::string::npos);
}

TEST(Object, ReleaseDestroysAtZeroAndIgnoresNull) {
    Object::Release(nullptr);
    int deaths = 0;
    Probe* p = new Probe(&deaths);
    p->Retain();
    Object::Release(p);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(p->_refCount, 1);
    Object::Release(p);
    EXPECT_EQ(deaths, 1);
}

TEST(ObjRef, RetainsOnCopyAndReleasesOnDestruction) {
    int deaths = 0;
    {
        ObjRef<Probe> a = ObjRef<Probe>::adopt(new Probe(&deaths));
        {
            ObjRef<Probe> b = a;
            EXPECT_EQ(a->_refCount, 2);
            // Converting to the base type shares the same object and adds a reference.
            ObjRef<Object> c = b;
            EXPECT_EQ(a->_refCount, 3);
        }
        EXPECT_EQ(a->_refCount, 1);
        // The move hands over the reference, leaving the count at 1 and the source empty.
        ObjRef<Probe> moved = std::move(a);
        EXPECT_FALSE(a);
        EXPECT_EQ(moved->_refCount, 1);
    }
    EXPECT_EQ(deaths, 1);
}
