/*
 * Tests TFilesList, the list the scanner fills. In name mode, AddItem inserts at a lower bound
 * that ignores case and returns the index it used. Size and time modes keep the largest first, the
 * default mode appends, and SetSortMode resorts whatever is already stored. File makes a
 * TFileObject in "/site/" with attribute 32; Names and Sizes read the list back in order.
 */
#include "builder/core/FoundFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace quill::builder {
namespace {

std::unique_ptr<TFileObject> File(const std::string& name, std::int32_t size = 0, std::int32_t time = 0) {
    return std::make_unique<TFileObject>(name, "/site/", size, 32, time);
}

std::vector<std::string> Names(const TFilesList& list) {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < list.Count(); ++i) names.push_back(list.Item(i).Name);
    return names;
}

std::vector<std::int32_t> Sizes(const TFilesList& list) {
    std::vector<std::int32_t> sizes;
    for (std::int32_t i = 0; i < list.Count(); ++i) sizes.push_back(list.Item(i).Size);
    return sizes;
}

TEST(FoundFiles, ByNameInsertsAtTheLowerBoundIgnoringCase) {
    TFilesList list;
    list.SetSortMode(soByName);
    EXPECT_EQ(list.AddItem(File("c.htm")), 0);
    EXPECT_EQ(list.AddItem(File("a.htm")), 0);
    EXPECT_EQ(list.AddItem(File("b.htm")), 1);
    EXPECT_EQ(list.AddItem(File("B.HTM")), 1);  // equal names: the new one goes before
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a.htm", "B.HTM", "b.htm", "c.htm"}));

    const FindResult equal = list.FindItem(*File("B.htm"));
    EXPECT_TRUE(equal.Found);
    EXPECT_EQ(equal.Index, 1);
    const FindResult between = list.FindItem(*File("bb.htm"));
    EXPECT_FALSE(between.Found);
    EXPECT_EQ(between.Index, 3);
    const FindResult past = list.FindItem(*File("z.htm"));
    EXPECT_FALSE(past.Found);
    EXPECT_EQ(past.Index, 4);
}

// Sizes 10, 300, 20 come out as 300, 20, 10; a negative time sorts below zero, not as a huge
// unsigned value.
TEST(FoundFiles, BySizeAndByTimePutTheLargestFirst) {
    TFilesList bySize;
    bySize.SetSortMode(soBySize);
    for (const std::int32_t size : {10, 300, 20}) bySize.AddItem(File("f", size));
    EXPECT_EQ(Sizes(bySize), (std::vector<std::int32_t>{300, 20, 10}));

    TFilesList byTime;
    byTime.SetSortMode(soByTime);
    byTime.AddItem(File("old", 0, 100));
    byTime.AddItem(File("new", 0, 900));
    byTime.AddItem(File("negative", 0, -5));  // times compare as signed values
    EXPECT_EQ(Names(byTime), (std::vector<std::string>{"new", "old", "negative"}));
}

TEST(FoundFiles, UnsortedKeepsArrivalOrder) {
    TFilesList list;
    EXPECT_EQ(list.AddItem(File("c")), 0);
    EXPECT_EQ(list.AddItem(File("a")), 1);
    EXPECT_EQ(list.AddItem(File("b")), 2);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"c", "a", "b"}));
}

// Indexes below zero or at Count are ignored rather than raising.
TEST(FoundFiles, DeleteOutsideTheListDoesNothing) {
    TFilesList list;
    for (const char* name : {"a", "b", "c"}) list.AddItem(File(name));
    list.DeleteItem(-1);
    list.DeleteItem(3);
    EXPECT_EQ(list.Count(), 3);
    list.DeleteItem(0);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"b", "c"}));
    list.ClearItems();
    EXPECT_EQ(list.Count(), 0);
}

// Sorting an empty list, directly or through a mode switch, raises nothing.
TEST(FoundFiles, SwitchingModeResortsAtOnce) {
    TFilesList list;
    list.SetSortMode(soBySize);
    list.AddItem(File("b.htm", 5));
    list.AddItem(File("c.htm", 50));
    list.AddItem(File("a.htm", 1));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"c.htm", "b.htm", "a.htm"}));
    list.SetSortMode(soByName);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a.htm", "b.htm", "c.htm"}));

    TFilesList empty;
    empty.SortItems();
    empty.SetSortMode(soByName);
    EXPECT_EQ(empty.Count(), 0);
}

// 500 signed sizes from a seeded generator, so the run repeats, with negatives and duplicates,
// added unsorted. One switch to size mode must match std::sort in descending order.
TEST(FoundFiles, QuickSortAgreesWithAReferenceSort) {
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> sizes(-1000, 1000);
    TFilesList list;
    std::vector<std::int32_t> expected;
    for (int i = 0; i < 500; ++i) {
        const std::int32_t size = sizes(random);
        expected.push_back(size);
        list.AddItem(File("f", size));
    }
    list.SetSortMode(soBySize);
    std::sort(expected.begin(), expected.end(), std::greater<>());
    EXPECT_EQ(Sizes(list), expected);
}

// Returns 1 when the first value is smaller, the reverse of an ascending comparison, which is what
// puts larger items first.
TEST(FoundFiles, CompareDescendingPutsLargerFirst) {
    EXPECT_EQ(CompareDescending(1, 2), 1);
    EXPECT_EQ(CompareDescending(2, 1), -1);
    EXPECT_EQ(CompareDescending(-7, -7), 0);
}

}  // namespace
}  // namespace quill::builder
