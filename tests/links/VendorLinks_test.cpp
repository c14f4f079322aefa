#include "links/VendorLinks.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

namespace duvanto {
namespace {

constexpr const char* kDefaultHomePage = "http://duvanto.example";

TEST(VendorLinks, NinePromotionalPagesAreTheHomePageWithTheirPaths) {
    const std::array<const char*, 9> paths = {
        "/info.asp?id=1681",
        "/info.asp?id=1682",
        "/info.asp?id=1683",
        "/info.asp?id=1680",
        "/info.asp?id=1698",
        "/info.asp?id=1695",
        "/qelmo/main/News.asp?id=3072",
        "/qelmo/main/News.asp?id=3067",
        "/qelmo/main/News.asp?id=3047",
    };
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(PromoPages()[i], VendorHomePage() + paths[i]);
    }
}

TEST(VendorLinks, DefaultSettingsAndCaptions) {
    if (VendorHomePage() != kDefaultHomePage || VendorPhone() != "400-000-0000") {
        GTEST_SKIP() << "vendor build with its own settings";
    }
    EXPECT_EQ(PromoPages()[0], "http://duvanto.example/info.asp?id=1681");
    EXPECT_EQ(PromoPages()[8], "http://duvanto.example/qelmo/main/News.asp?id=3047");
    EXPECT_EQ(UpdateLabelCaption(), "版本更新请到：DUVANTO.EXAMPLE");
    EXPECT_EQ(PhoneLabelCaption(), "深度定制电话：400-000-0000");
}

TEST(VendorLinks, CaptionsFollowTheSettingsInForce) {
    EXPECT_EQ(UpdateLabelCaption(), "版本更新请到：" + AsciiUpper(HostOf(VendorHomePage())));
    EXPECT_EQ(PhoneLabelCaption(), "深度定制电话：" + VendorPhone());
    EXPECT_FALSE(HostOf(VendorHomePage()).empty());
    EXPECT_NE(VendorHomePage().back(), '/');
}

TEST(VendorLinks, HostOfAnAddress) {
    struct Case {
        const char* address;
        const char* host;
    };
    const Case cases[] = {
        {"http://www.duvanto.example", "www.duvanto.example"},
        {"https://shop.example.com/a/b?x=1", "shop.example.com"},
        {"http://example.com:8080/path", "example.com"},
        {"http://user:secret@example.com/", "example.com"},
        {"http://example.com?q=a/b", "example.com"},
        {"http://example.com#top", "example.com"},
        {"http://[::1]:8080/x", "[::1]"},
        {"www.example.com/no-scheme", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(HostOf(c.address), c.host);
    }
}

TEST(VendorLinks, AsciiUpperLeavesOtherTextAlone) {
    EXPECT_EQ(AsciiUpper("www.duvanto-1.example"), "WWW.DUVANTO-1.EXAMPLE");
    EXPECT_EQ(AsciiUpper("例子.example"), "例子.EXAMPLE");
    EXPECT_EQ(AsciiUpper(""), "");
}

TEST(PromoDraw, SeededDrawsCoverAllNinePagesEvenly) {
    PromoDraw draw;
    std::array<int, 9> hits{};
    constexpr int kSeeds = 300;
    for (int seed = 0; seed < kSeeds; ++seed) {
        // As at Start: a fresh seed, then one draw.
        draw.Seed(static_cast<uint64_t>(seed));
        const int index = draw.Draw();
        ASSERT_GE(index, 0);
        ASSERT_LE(index, 8);
        ++hits[static_cast<std::size_t>(index)];
    }
    for (std::size_t i = 0; i < hits.size(); ++i) {
        SCOPED_TRACE(i);
        // About 33 each; a draw that skipped or doubled a page falls far outside this band.
        EXPECT_GE(hits[i], 12);
        EXPECT_LE(hits[i], 60);
    }
}

TEST(PromoDraw, SameSeedSameSequence) {
    PromoDraw a;
    PromoDraw b;
    a.Seed(20240601);
    b.Seed(20240601);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(a.Draw(), b.Draw());
    }
}

TEST(PromoDraw, ClockSeedsDifferBetweenStarts) {
    // Two Starts a moment apart must not replay the same pages: compare the first draws of
    // several clock seedings with each other.
    std::set<std::array<int, 8>> sequences;
    for (int start = 0; start < 5; ++start) {
        PromoDraw draw;
        draw.SeedFromClock();
        std::array<int, 8> sequence{};
        for (int& index : sequence) {
            index = draw.Draw();
            ASSERT_GE(index, 0);
            ASSERT_LE(index, 8);
        }
        sequences.insert(sequence);
    }
    EXPECT_GT(sequences.size(), 1u);
}

}  // namespace
}  // namespace duvanto
