/*
 * Tests the accessibility plug-in against PDF classes that are registered at run time. SetUp
 * declares those classes and then loads the Pagerly bundle over them; a test builds a document
 * from tagged nodes with makeDocument, asks a page view for its elements, and checks labels,
 * traits, frames and notifications. Several host methods give a fixed answer, such as the string
 * "host hit", which shows whether the host or the plug-in replied. The views live in fixture
 * members that makeDocument replaces, so it must run before the helpers that read pages, and
 * annotations must be added before the element tree is first read.
 */
#include "accessibility/common/testing/ElementTree.h"
#include "accessibility/common/testing/PluginTest.h"

#include "platform/axruntime/NotificationCenter.h"
#include "platform/axruntime/Strings.h"

#include <cmath>
#include <limits>

namespace {

using namespace ax;

const ZRRect kNoBounds{{-1, -1}, {-1, -1}};  // leaves "bounds" unset: the null rectangle

// The PDF framework and its structure library as the plug-in sees them. The
// PDF view sits at the screen's origin and converts page rectangles as they
// are, so page, view and screen coordinates agree.
class PagerlyTest : public testkit::PluginTest {
 protected:
  // Declares the classes first and loads the bundle last, because the plug-in's categories go onto
  // classes that have to exist by then. A class that names a parent declared here, as
  // PDFPageIconLayer does with ZQLayer, also has to follow that parent.
  void SetUp() override {
    ClassBuilder("ZRPDFTaggedNode")
        .property("type", types::kInt64)
        .property("children", "QNArray")
        .property("bounds", types::kRect)
        .property("textRange", types::kRange)
        .property("string", "QNString")
        .property("altText", "QNString")
        .property("languageText", "QNString")
        .property("listStyle", types::kInt64)
        .property("paragraphLinks", "QNArray")
        .property("tableRowCount", types::kInt64)
        .property("tableColumnCount", types::kInt64)
        .property("tableCellRowSpan", types::kRange)
        .property("tableCellColumnSpan", types::kRange)
        .property("isImageFigure", types::kBool);
    ClassBuilder("ZRPDFLayout").property("rootTaggedNode", "ZRPDFTaggedNode");
    ClassBuilder("ZRPDFSelection").property("textRange", types::kRange).property("selectionsByLine", "QNArray");
    ClassBuilder("ZRPDFPageHandle").property("layout", "ZRPDFLayout").property("entirePageSelection", "ZRPDFSelection");
    ClassBuilder("PDFRenderingProperties").property("isUsingPDFExtensionView", types::kBool, "isUsingPDFExtensionView");
    ClassBuilder("PDFDocument")
        .property("pages", "QNArray")
        .method("pageCount", "uint64()", [](Call& c) -> Value { return arrayItems(c.self().send("pages")).size(); })
        .method("indexForPage:", "uint64(object)", [](Call& c) -> Value {
          // The search compares with isEqual and stops at the first match, so a page listed twice
          // would report its lower index.
          const auto pages = arrayItems(c.self().send("pages"));
          for (size_t i = 0; i < pages.size(); ++i)
            if (pages[i].isEqual(c.arg(0))) return i;
          // The method's declared result is unsigned and 0 is a real index, so a page the document
          // does not hold is reported as the largest int64 value.
          return std::numeric_limits<int64_t>::max();
        });
    // The window method answers the view itself unless _detached is set, in which case it answers
    // nil. Moving views about does not change that answer, so a test that needs a view outside its
    // window has to set the flag. The page turning methods go through step and turn below, which
    // work on the document's page list.
    ClassBuilder("PDFView", "VLView")
        .variable("_detached", types::kBool)
        .property("isUsingPageViewController", types::kBool, "isUsingPageViewController")
        .property("displayMode", types::kInt64)
        .property("renderingProperties", "PDFRenderingProperties")
        .property("extensionViewZoomScale", types::kDouble)
        .property("extensionViewBoundsInDocument", types::kRect)
        .property("document", "PDFDocument")
        .weakProperty("currentPage", "PDFPage")
        .method("window", "object()", [](Call& c) -> Value { return c.selfObject()->variable("_detached").boolValue() ? Value() : c.self(); })
        .method("convertRect:fromPage:", "struct ZRRect(struct ZRRect, object)", [](Call& c) -> Value { return c.arg(0); })
        .method("convertPoint:toPage:", "struct ZRPoint(struct ZRPoint, object)", [](Call& c) -> Value { return c.arg(0); })
        .method("canGoToNextPage", "bool()", [](Call& c) -> Value { return step(c, 1) >= 0; })
        .method("canGoToPreviousPage", "bool()", [](Call& c) -> Value { return step(c, -1) >= 0; })
        .method("goToNextPage:", "void(object)", [](Call& c) -> Value { return turn(c, 1); })
        .method("goToPreviousPage:", "void(object)", [](Call& c) -> Value { return turn(c, -1); });
    // The link back to the view is weak because the view holds the document, the document holds
    // its pages, and a strong link here would close that ring and keep all of them alive.
    ClassBuilder("PDFPage")
        .property("pageRef", "ZRPDFPageHandle")
        .weakProperty("view", "PDFView")
        .property("annotations", "QNArray");
    // Values such as the subtype or the field type are looked up by name in the keys dictionary,
    // with the leading slash as part of the name. The other attributes are plain properties, and a
    // test sets just those its case needs.
    ClassBuilder("PDFAnnotation")
        .property("keys", "QNDictionary")
        .weakProperty("page", "PDFPage")
        .property("bounds", types::kRect)
        .property("startLineStyle", types::kInt64)
        .property("endLineStyle", types::kInt64)
        .property("iconType", types::kInt64)
        .property("isTextMarkupAnnotation", types::kBool, "isTextMarkupAnnotation")
        .property("textMarkupString", "QNString")
        .property("isNoteAnnotation", types::kBool, "isNoteAnnotation")
        .property("contents", "QNString")
        .property("caption", "QNString")
        .property("widgetControlType", types::kInt64)
        .property("buttonWidgetState", types::kInt64)
        .property("buttonWidgetStateString", "QNString")
        .property("widgetStringValue", "QNString")
        .property("isListChoice", types::kBool, "isListChoice")
        .property("isPasswordField", types::kBool, "isPasswordField")
        .property("border", "PDFBorder")
        .property("font", "TestFont")
        .property("alignment", types::kInt64)
        .property("userName", "QNString")
        .property("color", "VLColor")
        .property("control", "VLView")
        .method("valueForAnnotationKey:", "object(object)",
                [](Call& c) -> Value { return c.self().send("keys").safeValueForKey(c.arg(0).stringOr()); });
    ClassBuilder("PDFBorder").property("style", types::kInt64).property("lineWidth", types::kDouble);
    ClassBuilder("TestFont").property("fontName", "QNString").property("pointSize", types::kDouble);
    // The hit test answers a string and the out-of-bounds check answers true, so an element, nil
    // or false can come only from the plug-in's override.
    ClassBuilder("PDFPageView", "VLView")
        .property("page", "PDFPage")
        .method("setNeedsTilesUpdate", "void()", [](Call&) -> Value { return {}; })
        .method("removeControlForAnnotation:", "void(object)",
                [](Call& c) -> Value {
                  // The control leaves the view hierarchy, but the annotation's control property
                  // goes on pointing at it. A test can therefore tell a control that is merely
                  // referenced from one that is on the page.
                  c.arg(0).send("control").send("removeFromSuperview");
                  return {};
                })
        .method("_accessibilityHitTest:withEvent:", "object(struct ZRPoint, object)", [](Call&) -> Value { return "host hit"; })
        .method("_accessibilityIsFrameOutOfBounds", "bool()", [](Call&) -> Value { return true; });
    // The PDF view holds the document view, which refers back to it weakly.
    ClassBuilder("PDFDocumentViewPrivate").weakVariable("pdfView", "PDFView");
    // _layouts counts the calls that reach the host's layoutDocumentView, so a test can prove that
    // the plug-in's override still runs the host's own layout.
    ClassBuilder("PDFDocumentView", "VLView")
        .variable("_private", "PDFDocumentViewPrivate")
        .variable("_layouts", types::kInt64)
        .method("updateVisibility", "void()", [](Call&) -> Value { return {}; })
        .method("layoutDocumentView", "void()",
                [](Call& c) -> Value {
                  c.selfObject()->setVariable("_layouts", c.selfObject()->variable("_layouts").integerValue() + 1);
                  return {};
                })
        .method("_accessibilityHitTest:withEvent:", "object(struct ZRPoint, object)", [](Call&) -> Value { return "host hit"; });
    ClassBuilder("PDFExtensionTopView", "VLView");
    ClassBuilder("_VLRemoteView", "VLView")
        .method("_accessibilityHitTest:withEvent:", "object(struct ZRPoint, object)", [](Call&) -> Value { return "host hit"; });
    ClassBuilder("PDFKeyweaveView", "VLView");
    ClassBuilder("ZQLayer");
    ClassBuilder("PDFPageIconLayer", "ZQLayer");
    ClassBuilder("PDFIconsView", "VLView")
        .variable("_activeIcon", "PDFPageIconLayer")
        .variable("_icons", "QNMutableArray")
        .method("_updateScrubberForPageIndex:", "void(int32)", [](Call&) -> Value { return {}; });
    ClassBuilder("PDFThumbnailView", "VLView")
        .property("PDFView", "PDFView", "PDFView")
        .variable("_iconsView", "VLView<PDFThumbnailCollectionViewInterface>");
    // This has to stay the last step of SetUp: the tests expect the categories to be installed
    // when their bodies start.
    loadBundle("Pagerly");
  }

  // Index of the page the view would turn to, -1 when there is none.
  static int64_t step(Call& c, int64_t by) {
    // The index is checked at both ends after the step. With three pages and the last one current,
    // by = 1 gives 3, which is not below the count, so the answer is -1; by = -1 from the first
    // page gives -1 as well.
    const Value document = c.self().send("document");
    const int64_t index = document.send("indexForPage:", c.self().send("currentPage")).integerValue() + by;
    return index >= 0 && index < document.send("pageCount").integerValue() ? index : -1;
  }
  static Value turn(Call& c, int64_t by) {
    const int64_t index = step(c, by);
    // At either end of the document the current page is left as it is, and the page control test
    // relies on this when it increments past the last page.
    if (index >= 0) c.self().send("setCurrentPage:", arrayItems(c.self().send("document").send("pages"))[size_t(index)]);
    return {};
  }

  static Value node(int64_t type, const char* string = nullptr, ZRRect bounds = kNoBounds,
                    std::vector<Value> children = {}) {
    // A null string leaves the string property unset, which is not the same as setting an empty
    // one. Children are set in every case, so a leaf node has an empty array rather than nil.
    Value n = make("ZRPDFTaggedNode");
    n.send("setType:", type);
    if (string) n.send("setString:", string);
    // Just the marker value skips the setter. A zero rectangle is a real value and would be set.
    if (!(bounds == kNoBounds)) n.send("setBounds:", bounds);
    n.send("setChildren:", makeArray(std::move(children)));
    return n;
  }
  static Value words(int count, ZRRect bounds = makeRect(0, 0, 10, 10)) {
    // Returns the bare array of word nodes, not a parent that holds them, so a caller can append
    // further nodes before it hands the array to setChildren:. The words share one rectangle and
    // the text "w".
    std::vector<Value> children;
    for (int i = 0; i < count; ++i) children.push_back(node(1, "w", bounds));
    return makeArray(children);
  }
  // A text-only paragraph (one word child) with its line's bounds.
  static Value line(const char* text, ZRRect bounds) { return node(200, text, bounds, {node(1, text, bounds)}); }

  // A PDF view holding one document view holding one page view per page;
  // the first page is current.
  void makeDocument(std::vector<Value> roots, int64_t displayMode = 0) {
    // May be called several times in one test. Each call assigns new views to the members, so
    // elements taken earlier belong to the previous tree, and settings made on the old PDF view,
    // such as the extension mode, have to be made again.
    pdfView = vl::makeView("PDFView", makeRect(0, 0, 600, 800));
    pdfView.send("setDisplayMode:", displayMode);
    pdfView.send("setRenderingProperties:", make("PDFRenderingProperties"));
    documentView = vl::makeView("PDFDocumentView", makeRect(0, 0, 600, 800));
    Value priv = make("PDFDocumentViewPrivate");
    // This link is weak, so the private object does not keep the PDF view alive; the fixture's
    // pdfView member does.
    priv.object()->setVariable("pdfView", pdfView);
    documentView.object()->setVariable("_private", priv);
    vl::addSubview(pdfView, documentView);
    std::vector<Value> pageList;
    pageViews.clear();
    for (const Value& root : roots) {
      Value layout = make("ZRPDFLayout");
      // The root may be nil. The layout then has no tagged node, which is how a test gets the
      // element for a null node.
      layout.send("setRootTaggedNode:", root);
      Value handle = make("ZRPDFPageHandle");
      handle.send("setLayout:", layout);
      Value page = make("PDFPage");
      page.send("setPageRef:", handle);
      page.send("setView:", pdfView);
      // Pages start with an empty annotation array, so a test that has no use for annotations
      // needs no further setup.
      page.send("setAnnotations:", makeArray());
      pageList.push_back(page);
      // The page views all lie on the same rectangle at the origin instead of one below the other.
      // That keeps page coordinates equal to screen coordinates on the second page too.
      Value pageView = vl::makeView("PDFPageView", makeRect(0, 0, 600, 800));
      pageView.send("setPage:", page);
      vl::addSubview(documentView, pageView);
      pageViews.push_back(pageView);
    }
    Value document = make("PDFDocument");
    document.send("setPages:", makeArray(pageList));
    pdfView.send("setDocument:", document);
    // With no roots there is no first page to make current, and the property stays unset.
    if (!pageList.empty()) pdfView.send("setCurrentPage:", pageList[0]);
  }
  Value page(size_t i) { return pageViews[i].send("page"); }
  // Asks the page view for its elements, which builds the tree if that has not happened yet, and
  // takes the first. at() throws when the page view has no elements, so the test stops there
  // instead of reading past the end.
  Value root(size_t i = 0) { return arrayItems(pageViews[i].send("accessibilityElements")).at(0); }
  static std::vector<Value> kids(const Value& e) { return arrayItems(e.send("accessibilityElements")); }
  // Labels may be attributed strings. plainText gives their text alone, so a test that cares about
  // the attributes has to read the label itself.
  static std::string label(const Value& e) { return plainText(e.send("accessibilityLabel")); }
  static uint64_t traits(const Value& e) { return e.send("accessibilityTraits").unsignedValue(); }

  Value annotation(const char* subtype, ZRRect bounds, size_t pageIndex = 0,
                   std::map<std::string, Value, std::less<>> keys = {}) {
    // The subtype joins the caller's other entries in the dictionary that valueForAnnotationKey:
    // reads, and it replaces a "/Subtype" entry passed in keys.
    keys["/Subtype"] = subtype;
    Value a = make("PDFAnnotation");
    a.send("setKeys:", makeDictionary(std::move(keys)));
    a.send("setBounds:", bounds);
    // The annotation gets its page here but is not yet in that page's list. addAnnotations does
    // that, and the two can name different pages, which the placement test uses.
    a.send("setPage:", page(pageIndex));
    return a;
  }
  void addAnnotations(size_t pageIndex, std::vector<Value> annotations) {
    // Replaces the page's whole list rather than adding to it. The tests call this after
    // makeDocument and before root(), because elements build their children once and would not
    // pick up a later change.
    page(pageIndex).send("setAnnotations:", makeArray(std::move(annotations)));
  }
  // A free-standing annotation element for label, value and trait checks.
  Value annotationElement(const Value& a) {
    // The parent is always the first page view, even for an annotation on another page, so
    // makeDocument must have been given at least one root.
    return alloc("PDFAnnotationAccessibilityElement").send("initWithPage:annotation:withParent:", a.send("page"), a, pageViews[0]);
  }

  // These members are the strong references that the weak links in the declared classes count on.
  // Dropping one, as the last thumbnail test does, is a way to make a view go away.
  Value pdfView, documentView;
  std::vector<Value> pageViews;
};

TEST_F(PagerlyTest, OnceTokenGlueInstallsTheSixCategoriesInOrder) {
  // SetUp's loadBundle has already run the pass, so the test looks at its record instead of
  // starting one.
  ASSERT_EQ(manager().passes().size(), 1u);
  const ValidationPass& pass = manager().passes()[0];
  EXPECT_EQ(pass.target, "AX PagerlyGlue");
  EXPECT_EQ(pass.overrideProcessName, "AX PagerlyGlue");
  EXPECT_FALSE(pass.debugBuild);
  // The vectors are compared whole, so a category that is missing, added or installed in another
  // order fails the test.
  EXPECT_EQ(pass.installed, (std::vector<std::string>{"PDFPageViewAccessibility", "PDFThumbnailViewAccessibility",
                                                      "PDFDocumentViewAccessibility", "PDFRemoteViewAccessibility",
                                                      "PDFIconsViewAccessibility", "PDFTextInputViewAccessibility"}));
  for (const auto& failure : manager().failures()) ADD_FAILURE() << failure.check;
  // A second initialisation must not start another pass; the count of 1 is the one from SetUp.
  AXSafeClassFromString("AXPagerlyGlue").send("accessibilityInitializeBundle");
  EXPECT_EQ(manager().performValidationsCount(), 1u);
  EXPECT_TRUE(AXSafeClassFromString("AXPagerlyGlue").send("accessibilityBundles").isNil());
  EXPECT_FALSE(vl::makeView("PDFKeyweaveView", {}).send("isAccessibilityElement").boolValue());
}

TEST_F(PagerlyTest, AListItemAmongASectionsChildrenStartsAListOfEveryLaterChild) {
  const ZRRect r = makeRect(10, 10, 200, 20);
  // Five children become three. "One" and "Two" stay as they are, and the node of type 301 at
  // index 2 opens a list that also takes in "After", although that is an ordinary paragraph, and
  // "Fifth".
  makeDocument({node(103, nullptr, r,
                     {line("One", r), line("Two", r), node(301, "Third", r), line("After", r), node(301, "Fifth", r)})});
  const auto children = kids(root());
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(label(children[0]), "One");
  EXPECT_EQ(label(children[1]), "Two");
  const Value list = children[2];
  EXPECT_TRUE(list.isKindOfClass("VLZRPDFListContainerAccessibilityElement"));
  EXPECT_FALSE(list.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(list.send("accessibilityContainerType").integerValue(), vl::VLAccessibilityContainerTypeList);
  const auto items = kids(list);
  ASSERT_EQ(items.size(), 3u);
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    // Items keep the index they had among the section's children, so the numbers here run 2, 3, 4
    // and do not start again at 0 inside the new container.
    EXPECT_EQ(items[i].send("listItemNumber").integerValue(), int64_t(i + 2));
    EXPECT_TRUE(items[i].send("accessibilityContainer").isEqual(list));
  }
  EXPECT_EQ(root().send("accessibilityIdentification").stringOr(), "AX_Tagged_Node_Sect");
  // The section's children are asked for a second time and must hold the same list element, since
  // a new object on each request would lose the reader's place.
  EXPECT_TRUE(kids(root()).at(2).isEqual(list)) << "children are built once";

  // Within a list container the children are numbered by their own index.
  const Value listNode = node(300, nullptr, r, {node(301, "a", r), node(301, "b", r)});
  makeDocument({listNode});
  EXPECT_EQ(root().send("accessibilityContainerType").integerValue(), vl::VLAccessibilityContainerTypeList);
  // The second item gets number 1, its index in the list node itself, where the list gathered from
  // a section above started at 2.
  EXPECT_EQ(kids(root()).at(1).send("listItemNumber").integerValue(), 1);
  // An empty list container frames nothing; a filled one frames its children.
  Value emptyList = alloc("VLZRPDFListContainerAccessibilityElement").send("initWithAccessibilityContainer:", root());
  // The null rectangle has an infinite origin, so the test looks for infinity and not for a zero
  // size.
  EXPECT_TRUE(std::isinf(emptyList.send("accessibilityFrame").rectValue().origin.x));
  // list still comes from the first document, which makeDocument has since replaced in the
  // fixture. Its three children share the rectangle r, so the frame around them is r again.
  EXPECT_EQ(list.send("accessibilityFrame").rectValue(), r);
}

TEST_F(PagerlyTest, TextOnlyTestExaminesAtMostTheFirstHundredChildren) {
  Value imageFigure = node(700);
  imageFigure.send("setIsImageFigure:", true);
  // The tail lands right after count words. withTail(100, x) makes x child number 101, and
  // withTail(99, x) makes it child number 100.
  const auto withTail = [](int count, Value tail) {
    auto items = arrayItems(words(count));
    items.push_back(std::move(tail));
    return makeArray(items);
  };
  // The two table cases sit on either side of the limit: as child 101 the table is never looked at
  // and the node passes as text-only, as child 100 it is seen and the node fails. A figure counts
  // as text unless isImageFigure is set, and a span is judged by its own children, so the check
  // goes down a level.
  const struct {
    const char* name;
    Value children;
    bool textOnly;
  } cases[] = {
      {"no children", makeArray(), true},
      {"150 words", words(150), true},
      {"100 words then a table", withTail(100, node(400)), true},
      {"99 words then a table", withTail(99, node(400)), false},
      {"words then a figure", withTail(3, node(700)), true},
      {"words then an image figure", withTail(3, imageFigure), false},
      {"a text-only span", makeArray({node(500, "x", kNoBounds, {node(1, "x")})}), true},
      {"a span holding a table", makeArray({node(500, "x", kNoBounds, {node(400)})}), false},
      {"a table", makeArray({node(400)}), false},
  };
  // The check is a class method that takes the node, so these cases need neither a document nor an
  // element.
  const Value cls = AXSafeClassFromString("VLZRPDFNodeAccessibilityElement");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Value n = node(200, "text", makeRect(0, 0, 10, 10));
    n.send("setChildren:", c.children);
    EXPECT_EQ(cls.send("_containsOnlyTextChildren:", n).boolValue(), c.textOnly);
  }
}

TEST_F(PagerlyTest, ElementsByNodeType) {
  const ZRRect r = makeRect(0, 0, 100, 20);
  // The image figure holds another image figure, to show below that the inner one is not an
  // element of its own while the outer one is.
  Value image = node(700, nullptr, r);
  image.send("setIsImageFigure:", true);
  Value subImage = node(700, nullptr, r);
  subImage.send("setIsImageFigure:", true);
  image.send("setChildren:", makeArray({subImage}));
  // The figure's alt text and the caption among its children both go into the label, joined by a
  // comma with the alt text first: "A chart, Caption text".
  Value described = node(700, nullptr, r, {node(106, "Caption text", r, {node(1, "Caption text", r)})});
  described.send("setAltText:", "A chart");
  // The outer item of type 108 holds another item. The outer one is then a container, and only the
  // innermost is an element that can be read.
  Value toc = node(107, nullptr, r, {node(108, "Chapter", r, {node(108, "Section", r)})});
  // The label and the element flag are separate results. The paragraph without bounds still
  // answers "Hello" as its label but is no element, while the image figure is an element with an
  // empty label.
  const struct {
    const char* name;
    Value n;
    bool element;
    const char* label;
  } cases[] = {
      {"paragraph of words", line("Hello", r), true, "Hello"},
      {"paragraph without bounds", node(200, "Hello", kNoBounds, {node(1, "Hello")}), false, "Hello"},
      {"heading level 2", node(203, "Title", r), true, "Title"},
      {"inline annotation node", node(507, "x", r), false, ""},
      {"plain figure without text", node(700, nullptr, r), false, ""},
      {"image figure", image, true, ""},
      {"figure with alt text and caption", described, true, "A chart, Caption text"},
      {"table of contents", toc, false, "Table of contents"},
      {"list item", node(301, "Item", r), true, "Item"},
      {"data cell", node(403, nullptr, r), true, ""},
      {"section", node(103, "Sect", r), false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The node under test is the page's root, so root() is its element. Nodes can be used again in
    // later documents, because elements are built anew for each page view.
    makeDocument({c.n});
    EXPECT_EQ(root().send("isAccessibilityElement").boolValue(), c.element);
    EXPECT_EQ(label(root()), c.label);
  }
  makeDocument({image});
  EXPECT_FALSE(kids(root()).at(0).send("isAccessibilityElement").boolValue()) << "a sub-figure of an image figure";
  makeDocument({toc});
  EXPECT_FALSE(kids(root()).at(0).send("isAccessibilityElement").boolValue()) << "a contents item holding items";
  EXPECT_TRUE(kids(kids(root()).at(0)).at(0).send("isAccessibilityElement").boolValue());
  EXPECT_EQ(root().send("accessibilityContainerType").integerValue(), 14);

  // Display mode 1 is passed because this heading is the last leaf of its page. In the default
  // mode 0 it would also carry the page turn trait, and the exact comparison with the header trait
  // would fail.
  makeDocument({node(204, "Level three", r, {node(1, "Level three", r)})}, 1);
  // Node type 204 reads as level 3, as type 203 is level 2 in the table above.
  EXPECT_EQ(root().send("_accessibilityHeadingLevel").integerValue(), 3);
  EXPECT_EQ(traits(root()), vl::VLAccessibilityTraitHeader);
  EXPECT_EQ(root().send("accessibilityIdentification").stringOr(), "AX_Tagged_Node_Heading_Level_3");
  // The frame for scrolling is the element's own frame with 80 added above and below: y goes from
  // 0 to -80, and the height from 20 to 20 + 2 * 80 = 180. The horizontal extent stays the same.
  EXPECT_EQ(root().send("accessibilityFrameForScrolling").rectValue(), makeRect(0, -80, 100, 180));
  // A null node is a paragraph without children or bounds.
  makeDocument({Value()});
  EXPECT_EQ(root().send("accessibilityIdentification").stringOr(), "AX_Tagged_Node_Paragraph");
  EXPECT_TRUE(kids(root()).empty());
  EXPECT_FALSE(root().send("isAccessibilityElement").boolValue());
}

TEST_F(PagerlyTest, TheNodesLanguageMarksItsTextAndFallsBackToSuper) {
  const ZRRect r = makeRect(0, 0, 100, 20);
  Value french = line("Bonjour", r);
  french.send("setLanguageText:", "fr");
  // The range covers all seven letters of "Bonjour", and the language is then expected as an
  // attribute on the whole label.
  french.send("setTextRange:", QNRange{0, 7});
  makeDocument({french});
  EXPECT_EQ(root().send("accessibilityLanguage").stringOr(), "fr");
  const auto string = root().send("accessibilityLabel").as<AXAttributedString>();
  // The cast gives null if the label is a plain string, so this has to be an ASSERT: the next line
  // dereferences the result.
  ASSERT_TRUE(string);
  EXPECT_EQ(string->attributeForWholeString("VLAccessibilityTokenOverrideLanguage").stringOr(), "fr");

  makeDocument({line("Hello", r)});
  // With no language on the node the element reports nil. A language set on the element itself is
  // then what comes back, so the node's value takes part only when it is there.
  EXPECT_TRUE(root().send("accessibilityLanguage").isNil());
  root().send("setAccessibilityLanguage:", "en");
  EXPECT_EQ(root().send("accessibilityLanguage").stringOr(), "en") << "super's language";
}

TEST_F(PagerlyTest, ListItemWithABulletLabelReadsTheTextAfterTheLabel) {
  const ZRRect r = makeRect(0, 0, 100, 20);
  Value labelNode = node(302, "•", r);
  labelNode.send("setTextRange:", QNRange{0, 3});  // the bullet's three bytes
  // Ranges count bytes of UTF-8. The label covers bytes 0 to 2, so the text after it starts at
  // byte 3 and is " Milk", with the space that separates the two still in front.
  Value item = node(301, "• Milk", r, {labelNode, node(303, "Milk", r)});
  item.send("setListStyle:", 257);
  makeDocument({node(300, nullptr, r, {node(301, "first", r), item})});
  const Value element = kids(root()).at(1);
  const auto string = element.send("accessibilityLabel").as<AXAttributedString>();
  ASSERT_TRUE(string);
  EXPECT_EQ(string->string(), " Milk");
  EXPECT_EQ(string->attributeForWholeString("VLAccessibilityTokenListItemLabel").stringOr(), "Bullet");
  // The identifier is the item's index in the list. This item comes second, after "first", so it
  // is 1.
  EXPECT_EQ(string->attributeForWholeString("VLAccessibilityTokenListItemIdentifier").integerValue(), 1);
  // Another style keeps the whole item text.
  item.send("setListStyle:", 1);
  makeDocument({node(300, nullptr, r, {item})});
  EXPECT_EQ(label(kids(root()).at(0)), "• Milk");
}

TEST_F(PagerlyTest, LinksGiveTheLinkTraitOrARotor) {
  const ZRRect r = makeRect(0, 0, 100, 20);
  // A heading whose text is a single link.
  makeDocument({node(202, "Read more", r, {node(506, " Read more\n", r, {node(1, "Read more", r)})})}, 1);
  EXPECT_EQ(traits(root()), vl::VLAccessibilityTraitHeader | vl::VLAccessibilityTraitLink);
  // A link that covers the whole text is told by the trait alone; there is nothing to choose
  // between, so no rotor is offered.
  EXPECT_TRUE(root().send("accessibilityCustomRotors").isNil());

  // A paragraph with two link children.
  Value first = node(506, "one", r);
  // The ranges point into the paragraph's text "one two": "one" takes positions 0 to 2, and "two"
  // starts at 4, after the space.
  first.send("setTextRange:", QNRange{0, 3});
  Value second = node(506, "two", r);
  second.send("setTextRange:", QNRange{4, 3});
  makeDocument({node(200, "one two", r, {first, second})});
  const Value paragraph = root();
  paragraph.object()->setVariable("_altText", Value());
  // The paragraph is text-only only through its inline links.
  const Value rotors = paragraph.send("accessibilityCustomRotors");
  ASSERT_EQ(arrayItems(rotors).size(), 1u);
  const Value rotor = arrayItems(rotors)[0];
  EXPECT_EQ(rotor.send("systemType").integerValue(), 1);
  // The same rotor object must come back on a second request, so it has to be stored with the
  // element.
  EXPECT_TRUE(arrayItems(paragraph.send("accessibilityCustomRotors"))[0].isEqual(rotor)) << "created once";
  const auto links = arrayItems(paragraph.send("_accessibilityLinks"));
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(label(links[0]), "one");
  EXPECT_EQ(traits(links[1]) & vl::VLAccessibilityTraitLink, vl::VLAccessibilityTraitLink);
  // This paragraph is the last leaf in a paged mode and may carry other traits, so the check masks
  // out the link bit and does not compare the whole value.
  EXPECT_EQ(traits(paragraph) & vl::VLAccessibilityTraitLink, 0u);
  const Value block = rotor.send("itemSearchBlock");
  // The block gets the current link and a direction. From the first of two links, direction 0
  // leads to the second and direction 1 finds nothing, so the search does not wrap round.
  EXPECT_TRUE(invokeBlock(block, {makeDictionary({{"currentItem", links[0]}, {"searchDirection", 0}})}).isEqual(links[1]));
  EXPECT_TRUE(invokeBlock(block, {makeDictionary({{"currentItem", links[0]}, {"searchDirection", 1}})}).isNil());
  // The label marks the links' ranges.
  const auto string = paragraph.send("accessibilityLabel").as<AXAttributedString>();
  ASSERT_TRUE(string);
  size_t linkRuns = 0;
  // The comparison yields 0 or 1, so the sum is the number of runs that carry the link token, one
  // for each linked word.
  for (const auto& run : string->runs()) linkRuns += run.key == "VLAccessibilityTokenLink";
  EXPECT_EQ(linkRuns, 2u);
}

TEST_F(PagerlyTest, ParagraphLinksAreSubelementsDroppedOnEachVisibilityUpdate) {
  const ZRRect r = makeRect(0, 0, 300, 20);
  Value paragraph = line("Visit example now", r);
  // Builds one link record as the node supplies it. Location and length are signed, so a test can
  // pass a negative location. The rectangle is the same in all records.
  auto entry = [](int location, int length, const char* uri) {
    return makeDictionary({{"RangeLocation", location},
                           {"RangeLength", length},
                           {"URI", uri},
                           {"Rect", makeDictionary({{"X", 60.0}, {"Y", 2.0}, {"Width", 70.0}, {"Height", 16.0}})}});
  };
  // In "Visit example now", which has 17 characters, location 6 and length 7 cover "example". The
  // second range starts before the text, and the third would end at 60, far past it.
  paragraph.send("setParagraphLinks:", makeArray({entry(6, 7, "https://example.org"), entry(-3, 2, "bad"),
                                                  entry(10, 50, "too long")}));
  makeDocument({paragraph});
  const auto links = arrayItems(root().send("_accessibilityLinks"));
  // Records with a bad range still give elements, so the count is three; what they lose is their
  // label and identifier.
  ASSERT_EQ(links.size(), 3u);
  EXPECT_EQ(label(links[0]), "example");
  EXPECT_EQ(links[0].send("accessibilityIdentifier").stringOr(), "https://example.org");
  EXPECT_EQ(links[0].send("range").rangeValue(), (QNRange{6, 7}));
  EXPECT_EQ(links[0].send("accessibilityFrame").rectValue(), makeRect(60, 2, 70, 16));
  for (size_t i : {1u, 2u}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(label(links[i]), "") << "a range outside the label names no text";
    EXPECT_TRUE(links[i].send("accessibilityIdentifier").isNil());
  }
  // Reads the stored variable directly, since asking for _accessibilityLinks would fill it again
  // and hide whether it had been dropped. The assertion after this makes sure there was something
  // to drop.
  const Value before = root().object()->variable("_cachedAXPDFOtherLinks");
  ASSERT_FALSE(before.isNil());
  documentView.send("layoutDocumentView");
  EXPECT_EQ(documentView.object()->variable("_layouts").integerValue(), 1) << "the host's layout ran";
  // root() only asks the page view for its elements, which does not rebuild the links, so nil here
  // means that the layout call cleared them.
  EXPECT_TRUE(root().object()->variable("_cachedAXPDFOtherLinks").isNil());
  documentView.send("updateVisibility");
  EXPECT_TRUE(root().object()->variable("_cachedAXPDFOtherLinks").isNil());
}

TEST_F(PagerlyTest, TheLastLeafOfAPageTurnsThePageOnlyInPagedDisplay) {
  const ZRRect r = makeRect(0, 0, 100, 20);
  for (int64_t mode : {0, 1, 2, 3}) {
    SCOPED_TRACE(mode);
    makeDocument({node(103, nullptr, r, {line("first", r), line("last", r)})}, mode);
    const auto lines = kids(root());
    // Modes 0 and 2 show pages one after another and so turn pages; in modes 1 and 3 the last line
    // must stay free of the trait.
    const bool paged = mode == 0 || mode == 2;
    EXPECT_EQ(traits(lines[0]) & vl::VLAccessibilityTraitCausesPageTurn, 0u);
    EXPECT_EQ((traits(lines[1]) & vl::VLAccessibilityTraitCausesPageTurn) != 0, paged);
    EXPECT_EQ(lines[1].send("_accessibilityIncludeDuringContentReading").boolValue(), paged);
    // In the paged modes the page view has gathered its two lines, without the section that holds
    // them. In the other modes nothing is gathered, as no page turn depends on it.
    EXPECT_EQ(arrayItems(_accessibilityValueForKey(pageViews[0], "AXValidElements")).size(), paged ? 2u : 0u);
  }
  // A page view controller turns pages in any display mode.
  makeDocument({line("only", r)}, 1);
  // Set after makeDocument, which creates the view, and before the traits are asked for. Mode 1
  // alone would not turn pages, so the trait can come only from this flag.
  pdfView.send("setIsUsingPageViewController:", true);
  EXPECT_NE(traits(root()) & vl::VLAccessibilityTraitCausesPageTurn, 0u);
}

TEST_F(PagerlyTest, AnElementFindsItsPDFViewAgainAfterTheViewLeftItsWindow) {
  const ZRRect r = makeRect(0, 0, 100, 20);
  makeDocument({line("text", r)});
  const Value element = root();
  // The element finds its PDF view once before the move, so the later check covers an element that
  // already knew another view.
  EXPECT_TRUE(element.send("pdfView").isEqual(pdfView));
  // The document moves into another PDF view; the first one leaves its window.
  Value other = vl::makeView("PDFView", {});
  documentView.send("removeFromSuperview");
  vl::addSubview(other, documentView);
  // Moving the document view does not alter what the first PDF view's window method answers, so
  // leaving the window has to be declared by hand.
  pdfView.object()->setVariable("_detached", true);
  EXPECT_TRUE(element.send("pdfView").isEqual(other)) << "the nearest PDF view among the ancestors";
  // Without any PDF view: no page turning, and page rectangles stay as given.
  Value lone = alloc("VLZRPDFNodeAccessibilityElement")
                   .send("initWithAccessibilityContainer:pdfNodeRef:withPage:", make("VLAccessibilityElement"), line("x", r), Value());
  // This element has a bare container and a nil page, so no PDF view can be reached, and the
  // queries below must give plain defaults instead of failing.
  EXPECT_TRUE(lone.send("pdfView").isNil());
  EXPECT_FALSE(lone.send("pdfViewRequiresPageTurning").boolValue());
  EXPECT_FALSE(lone.send("isLastNodeInPage").boolValue());
  EXPECT_EQ(lone.send("axConvertBoundsFromPageToScreenCoordinates:", makeRect(1, 2, 3, 4)).rectValue(),
            makeRect(1, 2, 3, 4));
}

TEST_F(PagerlyTest, TableNavigation) {
  const ZRRect r = makeRect(0, 0, 100, 20);
  // Builds a cell that covers exactly one row and one column, given by zero-based indexes, with
  // its text held by a single word child as well.
  auto cell = [&](int64_t type, const char* text, uint64_t row, uint64_t column) {
    Value c = node(type, text, r, {node(1, text, r)});
    c.send("setTableCellRowSpan:", QNRange{row, 1});
    c.send("setTableCellColumnSpan:", QNRange{column, 1});
    return c;
  };
  Value nameHeader = cell(402, "Name", 0, 0);
  Value ageHeader = cell(402, "Age", 0, 1);
  Value rowHeader = cell(402, "Ann", 1, 0);
  Value age = cell(403, "31", 1, 1);
  Value noSpan = node(403, "?", r);
  // The table has a header part (404) and a body part (405), and the rows (401) lie one level
  // below those. Column headers are looked for in the header part; "Ann" has the header cell type
  // too but lies in the body.
  Value table = node(400, nullptr, r,
                     {node(404, nullptr, r, {node(401, nullptr, r, {nameHeader, ageHeader})}),
                      node(405, nullptr, r, {node(401, nullptr, r, {rowHeader, age, noSpan})})});
  // The counts are set on the node and are not worked out from the children: the body row has
  // three cells, yet the table reports two columns.
  table.send("setTableRowCount:", 2);
  table.send("setTableColumnCount:", 2);
  makeDocument({table});
  const Value t = root();
  EXPECT_EQ(t.send("accessibilityContainerType").integerValue(), vl::VLAccessibilityContainerTypeDataTable);
  EXPECT_EQ(t.send("accessibilityRowCount").integerValue(), 2);
  EXPECT_EQ(t.send("accessibilityColumnCount").integerValue(), 2);
  // Despite its name, body is the first row inside the table's body part: kids(t)[1] is the part
  // and [0] its row. Its cells are "Ann", "31" and the one without spans.
  const Value body = kids(kids(t)[1])[0];
  const Value ageCell = kids(body)[1];
  EXPECT_EQ(ageCell.send("accessibilityRowRange").rangeValue(), (QNRange{1, 1}));
  // A cell without spans reports location 2147483647 with length 0, an empty range that matches no
  // real row. The table element itself gives the same answer.
  EXPECT_EQ(kids(body)[2].send("accessibilityRowRange").rangeValue(), (QNRange{2147483647, 0}));
  EXPECT_EQ(t.send("accessibilityRowRange").rangeValue(), (QNRange{2147483647, 0}));

  const auto rowHeaders = arrayItems(ageCell.send("accessibilityHeaderElementsForRow:", 1));
  ASSERT_EQ(rowHeaders.size(), 1u);
  EXPECT_EQ(label(rowHeaders[0]), "Ann");
  EXPECT_TRUE(arrayItems(kids(body)[0].send("accessibilityHeaderElementsForRow:", 1)).empty())
      << "a header cell asking for its own row";
  // Column 1 gives just "Age", the header part's cell whose column range holds 1. The name cell
  // beside it covers column 0 and is left out.
  const auto columnHeaders = arrayItems(ageCell.send("accessibilityHeaderElementsForColumn:", 1));
  ASSERT_EQ(columnHeaders.size(), 1u);
  EXPECT_EQ(label(columnHeaders[0]), "Age");
  EXPECT_TRUE(arrayItems(ageCell.send("accessibilityHeaderElementsForColumn:", 0)).size() == 1u)
      << "the row header of column 0 lies outside the table header";
  // The request goes to a cell, not to the table, so the cell must find its table first. A
  // position that no cell covers gives nil.
  EXPECT_EQ(label(ageCell.send("accessibilityDataTableCellElementForRow:column:", 1, 1)), "31");
  EXPECT_TRUE(ageCell.send("accessibilityDataTableCellElementForRow:column:", 5, 5).isNil());
  // The path runs from the table through the header part and its row to "Name". It is not the last
  // leaf of the page, so the header trait stands alone even in a paged mode.
  EXPECT_EQ(traits(kids(kids(kids(t)[0])[0])[0]), vl::VLAccessibilityTraitHeader);
}

TEST_F(PagerlyTest, AnnotationLabelsValuesAndTraits) {
  // The text on the page plays no part in the checks, but the annotations need a page and their
  // elements need a page view as parent.
  makeDocument({line("x", makeRect(0, 0, 10, 10))});
  auto color = AXSafeClassFromString("VLColor").send("colorWithRed:green:blue:alpha:", 1.0, 0.0, 0.0, 1.0);
  // make is a function, not a finished annotation, so each annotation is built inside the loop
  // when its case runs.
  struct Case {
    const char* name;
    std::function<Value()> make;
    const char* label;
    const char* value;
    uint64_t traits;
  };
  auto ann = [this](const char* subtype, std::map<std::string, Value, std::less<>> keys = {}) {
    return annotation(subtype, makeRect(0, 0, 10, 10), 0, std::move(keys));
  };
  const std::vector<Case> cases = {
      {"plain line", [&] { return ann("/Line"); }, "Line", "", 0},
      {"arrow (0, 4)",
       [&] {
         Value a = ann("/Line");
         // Only the end has a style here, so the arrow is single-headed and the label names that
         // end. The next case sets both ends and is read as double-headed.
         a.send("setEndLineStyle:", 4);
         Value border = make("PDFBorder");
         // The border supplies the value, not the label: the width is put into words as "Thick
         // line" and the style follows as "Dashed border".
         border.send("setLineWidth:", 9.0);
         border.send("setStyle:", 1);
         a.send("setBorder:", border);
         return a;
       },
       "Single-headed arrow, open arrow", "Thick line, Dashed border", 0},
      {"double arrow", [&] {
         Value a = ann("/Line");
         a.send("setStartLineStyle:", 2);
         a.send("setEndLineStyle:", 1);
         return a;
       }, "Double-headed arrow, circle", "", 0},
      {"highlight with its text",
       [&] {
         // The marked text comes before the type in the label. The value collects the contents,
         // the colour's name and the author, in that order and separated by commas.
         Value a = ann("/Highlight", {{"/Contents", "check"}});
         a.send("setIsTextMarkupAnnotation:", true);
         a.send("setTextMarkupString:", "marked words");
         a.send("setColor:", color);
         a.send("setUserName:", "Ann");
         return a;
       },
       "marked words, Highlight", "check, red, Created by Ann", 0},
      {"note by icon name",
       [&] {
         Value a = ann("/Text", {{"/Name", "/Help"}});
         a.send("setIsNoteAnnotation:", true);
         a.send("setContents:", "Ask Bob");
         return a;
       },
       "Help, Ask Bob", "", vl::VLAccessibilityTraitTextEntry | vl::kAXTextAreaTrait},
      {"note by icon type", [&] {
         // The icon name is not a known one, so the label falls back to the icon type, where 6
         // reads as "Insert". In the case before this, the name was enough.
         Value a = ann("/Text", {{"/Name", "/Unknown"}});
         a.send("setIconType:", 6);
         return a;
       }, "Insert", "", vl::VLAccessibilityTraitTextEntry | vl::kAXTextAreaTrait},
      {"free text with font and alignment",
       [&] {
         Value a = ann("/FreeText", {{"/Contents", "Hello"}});
         Value font = make("TestFont");
         font.send("setFontName:", "DejaVu Sans");
         // The size is a floating-point number but is read without decimals, as "12 point". The
         // value puts the contents first, then the font name, the size and the alignment.
         font.send("setPointSize:", 12.0);
         a.send("setFont:", font);
         a.send("setAlignment:", 1);
         a.send("setIconType:", 9);
         return a;
       },
       "", "Hello, DejaVu Sans, 12 point, Centered", vl::VLAccessibilityTraitTextEntry | vl::kAXTextAreaTrait},
      {"stamp", [&] { return ann("/Stamp", {{"/Name", "/Approved"}}); }, "Stamp", "Approved", 0},
      {"text field",
       [&] {
         Value a = ann("/Widget", {{"/FT", "/Tx"}, {"/TU", "Name"}});
         a.send("setWidgetStringValue:", "Ann");
         // The password flag adds the secure field trait to the two traits that text fields carry
         // anyway; the label still comes from "/TU".
         a.send("setIsPasswordField:", true);
         return a;
       },
       "Name", "Ann", vl::VLAccessibilityTraitTextEntry | vl::kAXTextAreaTrait | vl::kAXSecureTextFieldTrait},
      {"checkbox",
       [&] {
         Value a = ann("/Widget", {{"/FT", "/Btn"}, {"/TU", "Agree"}});
         a.send("setWidgetControlType:", 2);
         // A button state of -1 is not passed on as it is: the value becomes "2", a third state
         // beside off and on.
         a.send("setButtonWidgetState:", -1);
         return a;
       },
       "Agree", "2", vl::VLAccessibilityTraitButton | vl::VLAccessibilityTraitToggle | vl::kAXWebContentTrait},
      {"selected radio button",
       [&] {
         Value a = ann("/Widget", {{"/FT", "/Btn"}});
         a.send("setWidgetControlType:", 1);
         a.send("setButtonWidgetState:", 1);
         // The state string supplies the value, so "On" is read instead of a number, while the
         // numeric state 1 gives the selected trait.
         a.send("setButtonWidgetStateString:", "On");
         return a;
       },
       "", "On", vl::kAXRadioButtonTrait | vl::VLAccessibilityTraitSelected},
      {"push button", [&] {
         Value a = ann("/Widget", {{"/FT", "/Btn"}});
         // A button without a control type is a push button, and its caption serves as the label
         // because there is no "/TU" entry.
         a.send("setCaption:", "Submit");
         return a;
       }, "Submit", "", vl::VLAccessibilityTraitButton},
      {"pop-up choice", [&] {
         Value a = ann("/Widget", {{"/FT", "/Ch"}});
         a.send("setWidgetStringValue:", "Blue");
         return a;
       }, "", "Blue", vl::kAXPopupButtonTrait},
      {"signature", [&] { return ann("/Widget", {{"/FT", "/Sig"}}); }, "Signature", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Value e = annotationElement(c.make());
    EXPECT_EQ(label(e), c.label);
    EXPECT_EQ(plainText(e.send("accessibilityValue")), c.value);
    // The traits are compared by name, so a failure lists the traits that differ instead of two
    // large numbers.
    EXPECT_EQ(vl::traitNames(traits(e)), vl::traitNames(c.traits));
    EXPECT_TRUE(e.send("isAccessibilityElement").boolValue());
  }
  EXPECT_FALSE(annotationElement(ann("/Link")).send("isAccessibilityElement").boolValue());
  const std::string description = plainText(annotationElement(ann("/Stamp", {{"/Name", "/Approved"}})).send("description"));
  // rfind with start position 0 can match only at the beginning, which makes this a prefix test.
  // The object's address follows the prefix and changes from run to run, so it cannot be part of
  // the comparison.
  EXPECT_EQ(description.rfind("PDFAnnotationAccessibilityElement[0x", 0), 0u) << description;
  EXPECT_NE(description.find("Stamp, Approved : {{0, 0}, {10, 10}}\n\tAnnotation: "), std::string::npos) << description;
}

TEST_F(PagerlyTest, AnnotationsArePlacedNextToTheNearestLine) {
  // Two lines of one section, each a text-only paragraph in a division of
  // its own, so the division that receives the annotation names the line.
  auto page = [&] {
    // This local page hides the fixture's page(size_t) inside the test. The helpers called from
    // here still use the fixture's own.
    return node(103, nullptr, makeRect(0, 0, 600, 800),
                {node(104, nullptr, makeRect(100, 100, 300, 20), {line("first line", makeRect(100, 100, 300, 20))}),
                 node(104, nullptr, makeRect(100, 200, 300, 20), {line("second line", makeRect(100, 200, 300, 20))})});
  };
  // The lines span x 100 to 400 at y 100 to 120 and 200 to 220. In the first case the centres
  // decide: 102 + 8 = 110 is the first line's centre as well. In the last case the annotation
  // spans y 150 to 170, 30 away from either line with its centre 50 from both centres, and the tie
  // goes to the line found first.
  const struct {
    const char* name;
    ZRRect bounds;
    size_t line;
  } cases[] = {
      {"left of the first line on its band: by the centres", makeRect(60, 102, 16, 16), 0},
      {"right of the first line's end", makeRect(420, 102, 16, 16), 0},
      {"starting inside the first line: the line below takes it", makeRect(200, 90, 16, 40), 1},
      {"halfway between the lines: the first found keeps it", makeRect(100, 150, 16, 20), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    makeDocument({page()});
    addAnnotations(0, {annotation("/Square", c.bounds)});
    const auto divisions = kids(root());
    ASSERT_EQ(divisions.size(), 2u);
    const auto holding = kids(divisions[c.line]);
    ASSERT_EQ(holding.size(), 2u);
    // The annotation may come before or after the line, so its index is looked up first and its
    // place is checked below.
    const size_t at = holding[0].isKindOfClass("PDFAnnotationAccessibilityElement") ? 0 : 1;
    ASSERT_TRUE(holding[at].isKindOfClass("PDFAnnotationAccessibilityElement"));
    EXPECT_TRUE(holding[at].send("accessibilityContainer").isEqual(divisions[c.line]));
    // The line's top edge is 100 or 200. An annotation that starts higher comes first: the third
    // case starts at 90 and goes to the second line, so it has index 0, while 102 and 150 against
    // a top of 100 give index 1.
    EXPECT_EQ(at, holding[at].send("accessibilityFrame").rectValue().minY() < 100 + 100 * double(c.line) ? 0u : 1u)
        << "sorted by position";
    // The other division must still hold its line alone, so the annotation was not given to both.
    EXPECT_EQ(kids(divisions[1 - c.line]).size(), 1u);
  }
  // Another page's annotation, and a page without lines, get no element.
  makeDocument({page(), node(103, nullptr, makeRect(0, 0, 600, 800), {node(400, nullptr, makeRect(0, 0, 9, 9))})});
  // The annotation is listed on the first page but names the second as its own, and the mismatch
  // keeps it out of the first page's tree.
  addAnnotations(0, {annotation("/Square", makeRect(60, 102, 16, 16), 1)});
  addAnnotations(1, {annotation("/Square", makeRect(60, 102, 16, 16), 1)});
  for (const Value& division : kids(root(0))) EXPECT_EQ(kids(division).size(), 1u);
  // The second page has only a table, with no text line to place the annotation next to. The
  // single child left is that table.
  EXPECT_EQ(kids(root(1)).size(), 1u);
}

TEST_F(PagerlyTest, AListChoiceExposesItsControlUntilThePageViewRemovesIt) {
  makeDocument({node(103, nullptr, makeRect(0, 0, 600, 800), {line("Colour", makeRect(100, 100, 100, 20))})});
  Value choice = annotation("/Widget", makeRect(220, 100, 100, 60), 0, {{"/FT", "/Ch"}});
  choice.send("setIsListChoice:", true);
  choice.send("setWidgetStringValue:", "Blue");
  Value control = vl::makeView("VLView", makeRect(220, 100, 100, 60));
  // The control has to be inside the page view, since the removal further down works by taking it
  // out of its superview.
  vl::addSubview(pageViews[0], control);
  choice.send("setControl:", control);
  addAnnotations(0, {choice});
  // The line is child 0, and the annotation follows it because it lies to the right on the same
  // band.
  const Value element = kids(root()).at(1);
  ASSERT_TRUE(element.isKindOfClass("PDFAnnotationAccessibilityElement"));
  // While the control is on the page, the annotation's element is merely a container for it and
  // has no traits, so the choice is not read twice.
  EXPECT_FALSE(element.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(vl::traitNames(traits(element)), "none");
  ASSERT_EQ(kids(element).size(), 1u);
  EXPECT_TRUE(kids(element)[0].isEqual(control));
  // The test never gave the control a label, so "List" and the group type below are put on the
  // host's view by the plug-in.
  EXPECT_EQ(label(control), "List");
  EXPECT_EQ(control.send("accessibilityContainerType").integerValue(), vl::VLAccessibilityContainerTypeSemanticGroup);

  // Clears what building the document recorded, so the count that follows belongs to the removal
  // alone.
  events().clear();
  pageViews[0].send("removeControlForAnnotation:", choice);
  ASSERT_EQ(events().notifications.size(), 1u);
  EXPECT_EQ(events().notifications[0].notification, vl::VLAccessibilityLayoutChangedNotification);
  const auto after = kids(element);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_FALSE(after[0].isEqual(control));
  // With the control gone, a plain element takes its place. It has the annotation's bounds as its
  // frame, keeps the value and tells the user how to bring the choices up.
  EXPECT_EQ(testkit::dumpElementTree(after[0]),
            "VLAccessibilityElement \"List\" value=\"Blue\" hint=\"Double tap to show the choices.\" traits=none "
            "frame={220, 100, 100, 60}\n");
  events().clear();
  QNNotificationCenter::defaultCenter().postNotificationName("PDFViewAnnotationHit", Value());
  EXPECT_EQ(events().notifications.size(), 1u);
  // after still holds the old element, so a new one cannot take over its address and pass for the
  // same object.
  EXPECT_FALSE(kids(element)[0].isEqual(after[0])) << "rebuilt after a hit";
}

TEST_F(PagerlyTest, PageViewTreesHitTestsAndLineSelections) {
  const ZRRect r = makeRect(100, 100, 300, 20);
  Value section = node(103, nullptr, makeRect(0, 0, 600, 800), {line("first", r), line("second", makeRect(100, 200, 300, 20))});
  // Both pages use the same node, so different roots can only come from each page view building
  // its own elements.
  makeDocument({section, section});
  EXPECT_FALSE(pageViews[0].send("isAccessibilityElement").boolValue());
  EXPECT_FALSE(root(0).isEqual(root(1))) << "each page view builds its own tree";
  EXPECT_TRUE(root(0).isEqual(root(0)));
  EXPECT_EQ(testkit::dumpElementTree(pageViews[0]),
            "PDFPageView container\n"
            "  VLZRPDFNodeAccessibilityElement container\n"
            "    VLZRPDFNodeAccessibilityElement \"first\" traits=none frame={100, 100, 300, 20}\n"
            "    VLZRPDFNodeAccessibilityElement \"second\" traits=causesPageTurn frame={100, 200, 300, 20}\n");

  // Outside the extension mode the host's answers pass through unchanged. The same questions are
  // asked again after the mode is switched on.
  EXPECT_EQ(pageViews[0].send("_accessibilityHitTest:withEvent:", ZRPoint{150, 110}, Value()).stringOr(), "host hit");
  EXPECT_TRUE(pageViews[0].send("_accessibilityIsFrameOutOfBounds").boolValue());
  pdfView.send("renderingProperties").send("setIsUsingPDFExtensionView:", true);
  EXPECT_FALSE(pageViews[0].send("_accessibilityIsFrameOutOfBounds").boolValue());
  EXPECT_EQ(label(pageViews[0].send("_accessibilityHitTest:withEvent:", ZRPoint{150, 210}, Value())), "second");
  // The point lies inside the section, which covers the page, but in neither line. A container
  // does not answer for itself, so the result is nil.
  EXPECT_TRUE(pageViews[0].send("_accessibilityHitTest:withEvent:", ZRPoint{50, 50}, Value()).isNil());

  auto selection = [](uint64_t location, uint64_t length) {
    Value s = make("ZRPDFSelection");
    s.send("setTextRange:", QNRange{location, length});
    return s;
  };
  // The page's text of length 12 is split into two lines, 0 to 5 and 6 to 11, and these are the
  // ranges the lookup can match.
  Value whole = selection(0, 12);
  whole.send("setSelectionsByLine:", makeArray({selection(0, 6), selection(6, 6)}));
  page(0).send("pageRef").send("setEntirePageSelection:", whole);
  const Value found = pageViews[0].send("_lineSelectionForSelection:", selection(6, 6));
  EXPECT_EQ(found.send("textRange").rangeValue(), (QNRange{6, 6}));
  const Value lines = _accessibilityValueForKey(pageViews[0], "lineSelections");
  // Empties the source once the line selections have been stored. A lookup that went back to the
  // page would now find nothing, so the match below proves that the stored lines are used.
  whole.send("setSelectionsByLine:", makeArray());
  EXPECT_TRUE(pageViews[0].send("_lineSelectionForSelection:", selection(0, 6)).send("textRange").rangeValue() ==
              (QNRange{0, 6}));
  EXPECT_TRUE(_accessibilityValueForKey(pageViews[0], "lineSelections").isEqual(lines)) << "built once";
  // Position 3 lies inside the first line, but the range is not a line's own, so nothing is found.
  EXPECT_TRUE(pageViews[0].send("_lineSelectionForSelection:", selection(3, 1)).isNil());
}

TEST_F(PagerlyTest, DocumentAndRemoteViewsForwardHitTestsInExtensionMode) {
  const ZRRect r = makeRect(100, 100, 300, 20);
  makeDocument({line("text", r)});
  EXPECT_FALSE(documentView.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(documentView.send("_accessibilityHitTest:withEvent:", ZRPoint{10, 10}, Value()).stringOr(), "host hit");
  pdfView.send("renderingProperties").send("setIsUsingPDFExtensionView:", true);
  pdfView.send("setExtensionViewZoomScale:", 2.0);
  // The hit test has to turn a point of the extension's view into a document point: divide by the
  // zoom scale, then add the origin of the visible bounds.
  pdfView.send("setExtensionViewBoundsInDocument:", makeRect(50, 60, 300, 400));
  // (100, 80) / 2 + (50, 60) = (100, 100): the top-left corner of the line.
  EXPECT_EQ(label(documentView.send("_accessibilityHitTest:withEvent:", ZRPoint{100, 80}, Value())), "text");
  // (1300, 80) / 2 + (50, 60) = (700, 100). That is level with the line but well past its right
  // end at 400.
  EXPECT_TRUE(documentView.send("_accessibilityHitTest:withEvent:", ZRPoint{1300, 80}, Value()).isNil());
  // A zoom scale of zero cannot be divided by, so the hit test must give nil instead of a point at
  // infinity.
  pdfView.send("setExtensionViewZoomScale:", 0.0);
  EXPECT_TRUE(documentView.send("_accessibilityHitTest:withEvent:", ZRPoint{100, 80}, Value()).isNil());

  // The remote view answers its last element when the point lies over the
  // extension's top view as the enclosing scroll view sees it.
  Value scroll = vl::makeView("VLScrollView", makeRect(0, 0, 400, 400));
  Value holder = vl::makeView("VLView", makeRect(0, 0, 400, 400));
  Value remote = vl::makeView("_VLRemoteView", makeRect(0, 0, 400, 400));
  vl::addSubview(scroll, holder);
  vl::addSubview(holder, remote);
  Value last = make("VLAccessibilityElement");
  remote.send("setAccessibilityElements:", makeArray({make("VLAccessibilityElement"), last}));
  // The scroll view holds no top view yet, so the remote view leaves the answer to the host.
  EXPECT_EQ(remote.send("_accessibilityHitTest:withEvent:", ZRPoint{20, 20}, Value()).stringOr(), "host hit");
  // The top view is a sibling of the remote view and covers 100 by 100 at the origin. The point
  // (20, 20) is inside it and (200, 20) is not, though both lie on the remote view.
  vl::addSubview(holder, vl::makeView("PDFExtensionTopView", makeRect(0, 0, 100, 100)));
  EXPECT_TRUE(remote.send("_accessibilityHitTest:withEvent:", ZRPoint{20, 20}, Value()).isEqual(last));
  EXPECT_EQ(remote.send("_accessibilityHitTest:withEvent:", ZRPoint{200, 20}, Value()).stringOr(), "host hit");
}

class PagerlyThumbnailTest : public PagerlyTest {
 protected:
  void setUpThumbnail(size_t pages) {
    // The pages share one empty section node; for the page control only their number matters.
    std::vector<Value> roots(pages, node(103));
    makeDocument(roots);
    thumbnail = vl::makeView("PDFThumbnailView", makeRect(0, 700, 600, 100));
    // The icons view lies at (10, 10) inside a thumbnail view placed at (0, 700), so on the screen
    // it starts at (10, 710), the origin of the frame the first test expects.
    icons = vl::makeView("PDFIconsView", makeRect(10, 10, 580, 80));
    vl::addSubview(thumbnail, icons);
    thumbnail.object()->setVariable("_iconsView", icons);
    thumbnail.send("setPDFView:", pdfView);
    Value icon = make("PDFPageIconLayer");
    icon.send("setAccessibilityFrame:", makeRect(20, 720, 40, 60));
    icons.object()->setVariable("_activeIcon", icon);
    icons.object()->setVariable("_icons", makeMutableArray({icon}));
  }
  Value thumbnail, icons;
};

TEST_F(PagerlyThumbnailTest, TheScrubberIsAnAdjustablePageControl) {
  setUpThumbnail(3);
  EXPECT_EQ(testkit::dumpElementTree(thumbnail),
            "PDFThumbnailView \"\" value=\"Page 1 of 3\" traits=adjustable frame={10, 710, 580, 80}\n");
  // The activation point is the centre of the active icon, (20 + 40 / 2, 720 + 60 / 2) = (40,
  // 750), and not the centre of the whole strip.
  EXPECT_EQ(thumbnail.send("accessibilityActivationPoint").pointValue(), (ZRPoint{40, 750}));
  EXPECT_EQ(arrayItems(thumbnail.send("_accessibilityUserTestingChildren")).size(), 1u);
  thumbnail.send("accessibilityIncrement");
  thumbnail.send("accessibilityIncrement");
  EXPECT_EQ(plainText(thumbnail.send("accessibilityValue")), "Page 3 of 3");
  thumbnail.send("accessibilityIncrement");
  EXPECT_EQ(plainText(thumbnail.send("accessibilityValue")), "Page 3 of 3") << "no page after the last";
  thumbnail.send("accessibilityDecrement");
  EXPECT_EQ(plainText(thumbnail.send("accessibilityValue")), "Page 2 of 3");
  // A value set from outside takes precedence over the page text that is otherwise worked out on
  // each request.
  thumbnail.send("setAccessibilityValue:", "host value");
  EXPECT_EQ(plainText(thumbnail.send("accessibilityValue")), "host value");
}

TEST_F(PagerlyThumbnailTest, OnePageNoPDFViewAndNoIconsView) {
  setUpThumbnail(1);
  // With a single page there is nothing to adjust, so the trait is missing, but the page is still
  // read as the value.
  EXPECT_EQ(traits(thumbnail), 0u);
  EXPECT_EQ(plainText(thumbnail.send("accessibilityValue")), "Page 1 of 1");

  thumbnail.object()->setVariable("_iconsView", Value());
  EXPECT_EQ(thumbnail.send("accessibilityFrame").rectValue(), makeRect(0, 700, 600, 100));
  // Without an icons view there is no active icon to aim at. The point is then the centre of the
  // view's own frame: 0 + 600 / 2 and 700 + 100 / 2.
  EXPECT_EQ(thumbnail.send("accessibilityActivationPoint").pointValue(), (ZRPoint{300, 750})) << "super's point";
  EXPECT_TRUE(arrayItems(thumbnail.send("_accessibilityUserTestingChildren")).empty());

  thumbnail.send("setPDFView:", Value());
  EXPECT_FALSE(thumbnail.send("isAccessibilityElement").boolValue());
  EXPECT_EQ(traits(thumbnail), 0u);
  // With no PDF view there is nothing to turn; the call must simply do nothing, and no value is
  // made up afterwards.
  thumbnail.send("accessibilityIncrement");
  EXPECT_TRUE(thumbnail.send("accessibilityValue").isNil());
}

TEST_F(PagerlyThumbnailTest, ScrubberUpdatesAnnounceANewPageOnce) {
  setUpThumbnail(3);
  const Value pages = pdfView.send("document").send("pages");
  // The page changes after the update: announced once, 0.1 s later.
  icons.send("_updateScrubberForPageIndex:", 1);
  pdfView.send("setCurrentPage:", arrayItems(pages)[1]);
  icons.send("_updateScrubberForPageIndex:", 1);
  pdfView.send("setCurrentPage:", arrayItems(pages)[2]);
  // At 0.05 s the delay is not over. The next step brings the total to 0.11 s, just past it.
  advance(0.05);
  EXPECT_TRUE(events().notifications.empty());
  advance(0.06);
  ASSERT_EQ(events().notifications.size(), 1u);
  EXPECT_EQ(events().notifications[0].notification, vl::VLAccessibilityAnnouncementNotification);
  // The text is read when the timer fires, not when the update came in. Two updates and two page
  // changes therefore end in one announcement, for the page reached last.
  EXPECT_EQ(plainText(events().notifications[0].argument), "Page 3 of 3");

  // An update that leaves the value alone announces nothing.
  events().clear();
  icons.send("_updateScrubberForPageIndex:", 2);
  advance(0.2);
  EXPECT_TRUE(events().notifications.empty());

  // The thumbnail view gone before the timer fires: nothing.
  icons.send("_updateScrubberForPageIndex:", 0);
  // The page does change here, so an announcement would be due if the thumbnail view were still
  // there; the silence below comes from its absence.
  pdfView.send("setCurrentPage:", arrayItems(pages)[0]);
  icons.object()->setVariable("_activeIcon", Value());
  icons.send("removeFromSuperview");
  // Drops the fixture's own reference to the view. The icons view stays alive through its member,
  // so the pending timer must cope with a superview that is gone.
  thumbnail = Value();
  advance(0.2);
  EXPECT_TRUE(events().notifications.empty());
}

}  // namespace
