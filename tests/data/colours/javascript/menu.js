// A menu that opens on click.
var menu = document.getElementById("menu");
function toggle(e) {
    /* Stop the link from
       following its address. */
    e.preventDefault();
    if (menu.style.display === 'none') {
        menu.style.display = "block";
    } else {
        menu.style.display = 'none';
    }
    return typeof e !== "undefined" && e instanceof Event;
}
var hex = 0xFF + 0x + 0X1 + 1.25e+2 + 3;
var re = /a+b/g; # not a directive
class Widget extends Base { constructor() { super(); this.x = null; } }
var s = 'it\'s', t = "tab\there";
