/*
 * Picture gallery for the club's home page.
 *
 * Shows one picture at a time with its caption, moves on by itself every few
 * seconds, and can be driven from the keyboard or the buttons under the
 * picture. The clock in the corner shows the local time.
 */

var DELAY = 5000;           // milliseconds between pictures
var FADE_STEPS = 10;
var pictures = [
  { src: "images/spring.jpg", caption: "Spring outing, 3 April" },
  { src: "images/relay.jpg",  caption: "Relay race \"A\" team" },
  { src: "images/dinner.jpg", caption: 'Year-end dinner' }
];

var current = 0;
var timer = null;
var preloaded = new Array(pictures.length);

// Load every picture once so that switching does not flicker.
function preload() {
  for (var i = 0; i < pictures.length; i++) {
    preloaded[i] = new Image();
    preloaded[i].src = pictures[i].src;
  }
}

function pad(n) {
  return n < 10 ? "0" + n : "" + n;
}

function showClock() {
  var now = new Date();
  var text = pad(now.getHours()) + ":" + pad(now.getMinutes()) + ":" + pad(now.getSeconds());
  var clock = document.getElementById("clock");
  if (clock) clock.innerHTML = text;
  setTimeout(showClock, 1000);
}

function setOpacity(el, level) {
  el.style.opacity = level / FADE_STEPS;
  el.style.filter = "alpha(opacity=" + (level * 100 / FADE_STEPS) + ")";
}

function fadeIn(el, level) {
  if (level > FADE_STEPS) return;
  setOpacity(el, level);
  setTimeout(function () { fadeIn(el, level + 1); }, 40);
}

function show(index) {
  var count = pictures.length;
  current = ((index % count) + count) % count;
  var img = document.images["picture"];
  var caption = document.getElementById("caption");
  setOpacity(img, 0);
  img.src = preloaded[current].src;
  img.alt = pictures[current].caption;
  caption.innerHTML = pictures[current].caption + " (" + (current + 1) + "/" + count + ")";
  fadeIn(img, 1);
}

function next()     { show(current + 1); restart(); }
function previous() { show(current - 1); restart(); }

function restart() {
  if (timer != null) clearInterval(timer);
  timer = setInterval(function () { show(current + 1); }, DELAY);
}

function stop() {
  clearInterval(timer);
  timer = null;
  window.status = "Paused";
}

function onKey(e) {
  e = e || window.event;
  var code = e.keyCode ? e.keyCode : e.which;
  switch (code) {
    case 37: previous(); break;        // left arrow
    case 39: next(); break;            // right arrow
    case 32: timer ? stop() : restart(); break;
    default: return true;
  }
  return false;
}

window.onload = function () {
  preload();
  show(0);
  restart();
  showClock();
  document.onkeydown = onKey;
  var buttons = document.forms["controls"].elements;
  buttons["back"].onClick = previous;
  buttons["forward"].onClick = next;
  buttons["pause"].onClick = stop;
};
