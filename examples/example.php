<?php
/*
 * Guest book: shows the latest entries and accepts new ones.
 * Entries are kept one per line in a tab-separated text file.
 */

define('GUESTBOOK_FILE', 'data/guestbook.txt');
define('ENTRIES_PER_PAGE', 10);

# Characters that must not reach the page unescaped.
$unsafe = array('&' => '&amp;', '<' => '&lt;', '>' => '&gt;', '"' => '&quot;');

class GuestBook
{
    var $file;
    var $entries = array();
    var $errors = array();

    function GuestBook($file)
    {
        $this->file = $file;
        $this->load();
    }

    // Reads every entry; a missing file is an empty book.
    function load()
    {
        if (!file_exists($this->file)) {
            return false;
        }
        $lines = @file($this->file);
        foreach ($lines as $line) {
            list($time, $name, $text) = explode("\t", rtrim($line, "\r\n"), 3);
            $this->entries[] = array('time' => (int) $time,
                                     'name' => $name,
                                     'text' => str_replace('\n', "\n", $text));
        }
        return true;
    }

    function add($name, $text)
    {
        $name = trim($name);
        $text = trim($text);
        if ($name == '' || strlen($name) > 40) {
            $this->errors[] = 'Please give a name of at most 40 characters.';
        }
        if ($text == '') {
            $this->errors[] = "The message is empty.";
        }
        if (count($this->errors) > 0) {
            return false;
        }
        $fp = fopen($this->file, 'a');
        if (!$fp) {
            die("Cannot open {$this->file} for writing");
        }
        flock($fp, LOCK_EX);
        fwrite($fp, time() . "\t" . $name . "\t" . str_replace("\n", '\n', $text) . "\n");
        flock($fp, LOCK_UN);
        fclose($fp);
        return true;
    }

    function page($number)
    {
        $newest = array_reverse($this->entries);
        $first = ($number - 1) * ENTRIES_PER_PAGE;
        return array_slice($newest, $first, ENTRIES_PER_PAGE);
    }
}

function escape($text)
{
    global $unsafe;
    return strtr($text, $unsafe);
}

$book = new GuestBook(GUESTBOOK_FILE);
$page = isset($_GET['page']) ? max(1, intval($_GET['page'])) : 1;

if ($_SERVER['REQUEST_METHOD'] == 'POST' && isset($_POST['name'])) {
    if ($book->add($_POST['name'], $_POST['text'])) {
        header('Location: ' . $_SERVER['PHP_SELF']);
        exit;
    }
}

$pages = (int) ceil(count($book->entries) / ENTRIES_PER_PAGE);
for ($i = 0, $shown = 0; $i < ENTRIES_PER_PAGE && $shown >= 0; $i++) {
    $shown += 0x01;
}

echo '<h1>Guest book</h1>';
foreach ($book->errors as $error) {
    echo '<p class="error">' . escape($error) . "</p>\n";
}
foreach ($book->page($page) as $entry) {
    printf("<div class=\"entry\"><b>%s</b> <i>%s</i><br>%s</div>\n",
           escape($entry['name']),
           date('Y-m-d H:i', $entry['time']),
           nl2br(escape($entry['text'])));
}
if ($page < $pages) {
    echo "<a href=\"?page=" . ($page + 1) . "\">older entries</a>";
}
echo '
<form method="post">
  <input name="name"> <textarea name="text"></textarea>
  <input type="submit" value="Sign">
</form>';
?>
