// The engine's facade and exception: what an engine is built of and leaves behind, and what a
// catcher of the engine's exception can rely on.
#include "imposition/impo_engine.h"

#include <gtest/gtest.h>

#include <string>

#include "infra/dbg_client.h"
#include "jobticket/up_exception.h"

TEST(EngineFacade, BuiltAndDestroyedWithItsMembers) {
    const std::uint32_t mask = DBG::DBG_Client2::instance().getLevel();
    {
        {
            RIRI::ZovuZarovo engine(false, 0x807, L"RudezizodaZivivi", OSPath(L"/jobs/a.jdf"));
            EXPECT_EQ(engine.methods().engine, &engine);
            EXPECT_FALSE(engine.cancel);
            EXPECT_EQ(engine.traceLevel(), 0);
            EXPECT_EQ(engine.input().path.getPath(), L"/jobs/a.jdf");
            EXPECT_FALSE(engine.input().parameters.get());
            EXPECT_EQ(engine.input().parameters.params().impoMethod, 1);
        }
    }
    // With the debug flag off the trace client keeps the program's settings.
    EXPECT_EQ(DBG::DBG_Client2::instance().getLevel(), mask);
}

TEST(EngineFacade, TheExceptionACatcherSees) {
    const RIRI::UPException original(RIRI::UPException::FILE_NOT_FOUND_ERROR, "",
                                     "ImpoDataParser::get", 42,
                                     "RIRI::UPException::FILE_NOT_FOUND_ERROR");
    try {
        throw original;
    } catch (const TException& caught) {
        const auto* e = dynamic_cast<const RIRI::UPException*>(&caught);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->kind(), 11);
        EXPECT_EQ(e->line(), 42);
        // The texts are the thrower's literals, not copies.
        EXPECT_EQ(e->function(), original.function());
        EXPECT_EQ(e->typeName(), original.typeName());
        EXPECT_STREQ(e->getText(), "");
        // The editor's report of an empty message ends with the type text and ": ".
        const std::string report =
            std::string("Error while creating result data - ") + e->typeName() + ": " + e->what();
        EXPECT_EQ(report,
                  "Error while creating result data - RIRI::UPException::FILE_NOT_FOUND_ERROR: ");
    }
    for (int32_t kind : {8, 10, 11, 12})
        EXPECT_NE(RIRI::UPException::typeNameOf(kind), nullptr);
    EXPECT_STREQ(RIRI::UPException::typeNameOf(10), "RIRI::UPException::VIZIVEZCL_ERROR");
    EXPECT_EQ(RIRI::UPException::typeNameOf(9), nullptr);
}
