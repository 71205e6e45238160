-- Orders of the last month
SELECT o.id, c.name, SUM(l.price * l.qty) AS total
FROM orders o
  INNER JOIN customers c ON c.id = o.customer_id
  LEFT JOIN lines l ON l.order_id = o.id
WHERE o.created >= '2024-01-01' AND o.note <> 'it''s'
/* group and
   order */
GROUP BY o.id, c.name
HAVING total > 100.50 - 1
order by total desc;
select "quoted name" from dual;
