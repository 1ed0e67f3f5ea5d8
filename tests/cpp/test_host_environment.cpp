// The host over the stand-in wrapper and runtime: one load per process, so one test.
#include <gtest/gtest.h>

#include "host_environment.h"

TEST(HostEnvironmentStandIn, LoadsCreatesDomainAndBindsDelegates) {
    HostEnvironment& host = HostEnvironment::instance("3.1", false, "orvane", "tabrix", STANDIN_DIR, STANDIN_DIR);
    EXPECT_TRUE(host.is_domain_ready());
    EXPECT_EQ(host.netcore_dir(), STANDIN_DIR);
    EXPECT_EQ(host.app_folders(), STANDIN_DIR);  // the netcore folder is not added twice

    // Later callers get the loaded host whatever they pass.
    EXPECT_EQ(&HostEnvironment::instance(nullptr, true, "other", nullptr, "/nowhere", "/nowhere"), &host);
    EXPECT_EQ(host.netcore_dir(), STANDIN_DIR);

    const char* assembly = "WrpInterop.Orvane.Tabrix";
    void* fn = nullptr;
    ASSERT_EQ(host.try_create_delegate(assembly, "Orvane.Lynkfab.Interop.HostProbe", "Answer", &fn), 0);
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(reinterpret_cast<int (*)()>(fn)(), 42);

    EXPECT_EQ(static_cast<unsigned>(host.try_create_delegate(assembly, "Orvane.Lynkfab.Interop.HostProbe", "Missing", &fn)),
              0x80131513u);
    EXPECT_EQ(static_cast<unsigned>(host.try_create_delegate(assembly, "No.Such.Type", "Answer", &fn)), 0x80131522u);
    EXPECT_EQ(static_cast<unsigned>(host.try_create_delegate("No.Such.Assembly", "T", "M", &fn)), 0x80070002u);

    EXPECT_EQ(host.try_shutdown_default_app_domain(), 0);
    EXPECT_FALSE(host.is_domain_ready());
    EXPECT_EQ(host.try_shutdown_default_app_domain(), -1);
}
