// Marks the current page in the page strip and shows one reading tip at a time.
(function () {
  "use strict";

  var tips = [
    "The Contents button always brings you back to the first page.",
    "Open the bookmarks with eBook, then Show start page.",
    "eBook, then New window opens this page a second time.",
    "The status line at the bottom shows the title of the page.",
    "The About button shows a page the author wrote for this book."
  ];

  function lastPart(path) {
    var parts = decodeURIComponent(path).split("/");
    return parts[parts.length - 1].toLowerCase();
  }

  function markCurrentPage() {
    var here = lastPart(window.location.pathname) || "index.htm";
    var links = document.querySelectorAll(".strip a");
    for (var i = 0; i < links.length; i++) {
      if (lastPart(links[i].getAttribute("href")) === here) links[i].className = "here";
    }
  }

  function startTips() {
    var box = document.getElementById("tip");
    var button = document.getElementById("next-tip");
    if (!box || !button) return;
    var index = new Date().getSeconds() % tips.length;
    box.textContent = tips[index];
    button.addEventListener("click", function () {
      index = (index + 1) % tips.length;
      box.textContent = tips[index];
    });
  }

  document.addEventListener("DOMContentLoaded", function () {
    markCurrentPage();
    startTips();
  });
})();
