<!DOCTYPE html>
<html lang="en">
<head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1"><title>More games</title></head>
<body>
<h1>More games</h1>
<p>More games from the Quorvanta team are on their way. Check back soon!</p>
<p>Các trò chơi khác của nhóm Quorvanta sắp ra mắt. Hãy quay lại sau nhé!</p>
</body>
</html>
