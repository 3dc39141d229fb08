<!DOCTYPE html>
<html lang="en">
<head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1"><title>Quorvanta</title>
<meta property="og:title" content="Quorvanta"><meta property="og:description" content="The trivia-quiz duel game: test your knowledge against players everywhere."></head>
<body>
<h1>Quorvanta</h1>
<p>The trivia-quiz duel game: test your knowledge against players everywhere.</p>
<p>Trò chơi đấu trí hỏi đáp: thử thách kiến thức của bạn với người chơi khắp nơi.</p>
</body>
</html>
